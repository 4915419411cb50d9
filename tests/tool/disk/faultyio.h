// SPDX-License-Identifier: GPL-3.0-or-later
// A DiskIo for tests that breaks the disk under the code: it fails a chosen call with a chosen
// error, stops the process after a chosen call (as a kill would: what was written stays), or
// cuts the power after one: every file of the watched folder goes back to what was last made
// durable, and so do the folder's entries.
//
// What counts as durable follows what the kernel promises, and no more: a file's data once
// fdatasync() returned; a folder's entries once the folder was fsync()ed; sync_file_range()
// alone nothing. Where the file system is said to journal in order, one fdatasync() also makes
// durable the data of every file written and waited for before it, and every entry made before
// it (the journal commit carries them), as ext3/4 with ordered data do.
//
// Stopping and cutting end the process with _exit(), so the code under test runs in a forked
// child (InChild()).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tool/disk/diskio.h"

namespace orvotest {

enum class DiskCall {
    Open,
    MakeUnnamed,
    Write,
    Copy,
    Truncate,
    Reserve,
    DataSync,
    SyncRange,
    SyncFolder,
    SyncFileSystem,
    Rename,
    RenameNoReplace,
    Link,
    LinkUnnamed,
    Unlink
};
const char* NameOf(DiskCall call);

enum class Journal { InOrder, Unordered };

// How a child that ran under a FaultyIo ended.
constexpr int kStoppedExit = 77;
constexpr int kCutExit = 78;

// Runs `body` in a forked child and returns its exit status (-1 when it did not exit).
int InChild(const std::function<int()>& body);

class FaultyIo : public orvo::SystemIo {
public:
    // `folder` is watched for power cuts; `stash`, a folder on the same file system, is where a
    // cut keeps the files it puts back.
    FaultyIo(std::string folder, std::string stash, Journal journal);

    // The call numbered `step` (from 1, of every kind) fails with `error` and does nothing.
    void failStep(int step, int error) { failStep_ = step, failError_ = error; }
    // The `nth` call (from 1) of `call` fails with `error` and does nothing.
    void failCall(DiskCall call, int nth, int error) {
        failCall_ = call, failNth_ = nth, failError_ = error;
    }
    // Once the call numbered `step` is done, the process ends (_exit).
    void stopAfter(int step) { stopAfter_ = step; }
    // Once the call numbered `step` is done, the power goes: see cut(); then the process ends.
    void cutAfter(int step) { cutAfter_ = step; }
    // Once the call numbered `step` is done, `hook` runs: another process's doing between two
    // calls of the code under test.
    void afterStep(int step, std::function<void()> hook) {
        hookStep_ = step, hook_ = std::move(hook);
    }

    int steps() const { return int(trace_.size()); }
    // Every call so far, with the path it was about where it has one.
    const std::vector<std::pair<DiskCall, std::string>>& trace() const { return trace_; }
    // Puts the watched folder back as it was when last durable.
    void cut();

    orvo::Fd openAt(int dir, const std::string& path, int flags, mode_t mode = 0) override;
    orvo::Fd makeUnnamed(int dir) override;
    bool linkUnnamed(int fd, int dir, const std::string& name) override;
    bool writeAt(int fd, const char* data, size_t size, off_t at) override;
    bool copyRange(int in, off_t from, int out, off_t at, uint64_t length) override;
    // At once, so that the calls come in one order, which the steps count.
    std::future<void> aside(std::function<void()> work) override {
        return DiskIo::aside(std::move(work));
    }
    bool truncate(int fd, off_t size) override;
    bool reserve(int fd, off_t at, off_t length) override;
    bool dataSync(int fd) override;
    bool syncRange(int fd, unsigned flags) override;
    bool syncFolder(int dir) override;
    bool syncFileSystem(int fd) override;
    bool rename(int dir, const std::string& from, const std::string& to) override;
    bool renameNoReplace(int dir, const std::string& from, const std::string& to) override;
    bool link(int dir, const std::string& from, const std::string& to) override;
    bool unlinkAt(int dir, const std::string& path) override;
    bool journalsInOrder(int) override { return journal_ == Journal::InOrder; }

private:
    // A file as the model knows it, across renames: by identity, not by inode, since a freed
    // inode may come back as another file.
    struct File {
        std::string durable;               // its contents as a crash would leave them
        std::optional<std::string> waited; // written and waited for, not yet flushed
    };
    bool enter(DiskCall call, const std::string& path);
    template <typename T> T leave(T result);
    uint64_t identityOf(ino_t inode, const std::string& path);
    uint64_t identityOfFd(int fd);
    void changed(int fd);
    void madeDurable(int fd);
    void entriesChanged();
    void entriesMadeDurable();
    std::map<std::string, ino_t> listing() const;
    void commitJournal();

    std::string folder_, stash_;
    Journal journal_;
    std::vector<std::pair<DiskCall, std::string>> trace_;
    int calls_[int(DiskCall::Unlink) + 1] = {};
    int failStep_ = 0, failNth_ = 0, failError_ = 0, stopAfter_ = 0, cutAfter_ = 0;
    int hookStep_ = 0;
    std::function<void()> hook_;
    DiskCall failCall_ = DiskCall::Open;
    std::map<uint64_t, File> files_;
    std::map<ino_t, uint64_t> identities_;           // of the inodes in the folder now
    std::map<std::string, uint64_t> durableEntries_; // the folder's names after a crash
    uint64_t next_ = 1;
};

} // namespace orvotest
