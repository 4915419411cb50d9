// SPDX-License-Identifier: GPL-3.0-or-later
// Changing files without ever leaving one half written.
//
// The caller describes a file's new contents: whole bytes, or runs of the original file and
// runs of new bytes. The replacer chooses how to write them (WriteMode), so that a crash, a kill
// or a full disk leaves every file either old or new, or, for a write in place, leaves what the
// next run in that folder needs to finish it (disk/recovery.h):
// - Replace: the new contents go into a hidden copy beside the file, with its owner, group, mode
//   and extended attributes (disk/attributes.h), are made durable, and one rename puts the copy
//   in place of the file.
// - PatchInPlace, where the contents are runs of the original that all keep their offsets (a
//   tag that fits the room of the old one), or whole bytes of a small file whose bytes before
//   are held: only what differs is written, in place, after a patch set holding the patches of
//   the batch's files in that folder (disk/recoveryfile.h) was made durable beside them.
// - RedoInPlace, where a rename would change the file in more than its contents (other hard
//   links, or an owner or attributes that a new file cannot take on): the file is written over
//   in place, after its whole new contents were made durable beside it as a redo file.
// Files are staged in batches that share their flushes to disk (disk/durability.h). While a
// batch is committed, SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until it is done
// (disk/signals.h); while the next file is read they act at once.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "tool/base/bytes.h"
#include "tool/base/fd.h"
#include "tool/disk/durability.h"
#include "tool/disk/recovery.h"
#include "tool/disk/recoveryfile.h"
#include "tool/disk/runjournal.h"
#include "tool/disk/signals.h"
#include "tool/disk/status.h"

namespace orvo {

enum class WriteMode { Replace, RedoInPlace, PatchInPlace };

enum class RunSource { Original, NewBytes };

// One run of a file's new contents, in order: bytes of the original [from, from + length), or
// new bytes, which must stay valid until stage() returns.
struct ContentRun {
    RunSource source = RunSource::NewBytes;
    uint64_t from = 0;
    uint64_t length = 0;
    Bytes bytes;

    static ContentRun OfOriginal(uint64_t from, uint64_t length) {
        return {RunSource::Original, from, length, {}};
    }
    static ContentRun OfBytes(Bytes bytes) { return {RunSource::NewBytes, 0, bytes.size(), bytes}; }
};

// The file the new contents were made from, as it was read: its identity then, and where the
// runs reuse it, open at `fd` (the caller's). The file is replaced or written only while it is
// still that file, unchanged.
struct OriginalFile {
    int fd = -1;
    FileIdentity identity;
    // Its bytes as read, where the caller holds them (in memory or mapped) while it stages: what
    // the run's journal keeps of the file is taken from there rather than read again.
    Bytes bytes;

    // The file open at `fd` as it is now.
    static OriginalFile Of(int fd);
};

struct NewContents {
    std::vector<ContentRun> runs;
    std::optional<OriginalFile> original; // none for a new file

    static NewContents Whole(Bytes bytes, std::optional<OriginalFile> readFrom = std::nullopt) {
        return {{ContentRun::OfBytes(bytes)}, readFrom};
    }
    static NewContents FromOriginal(const OriginalFile& original, std::vector<ContentRun> runs) {
        return {std::move(runs), original};
    }
    uint64_t size() const;
    // Whether the runs reuse the original and every run of it lies where it lay, so that
    // writing the new runs in place (and cutting or growing the file to its new size) makes
    // the new file.
    bool keepsOriginalOffsets() const;
};

class FileReplacer {
public:
    using Notice = std::function<void(const std::string&)>;
    // `notice` hears of what a killed run had left and this one put right or left alone;
    // `check` judges the audio of what a recovery file would write (disk/recovery.h).
    explicit FileReplacer(Notice notice = {}, AudioCheck check = {});
    ~FileReplacer(); // abandons what was not committed
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Keeps what each staged file's change does in `journal`, durable before the file is changed
    // (disk/runjournal.h): a change that cannot be kept there is not made.
    void keepJournal(RunJournal& journal) { journal_ = &journal; }

    // Removes or finishes what killed runs left in `folder`; once per folder, also done before
    // the first file is staged there. Call it before reading a folder's files to change them.
    void prepareFolder(const std::string& folder);

    // Prepares `contents` as the new contents of `target` (an existing regular file, or a new
    // one when they are whole bytes); commit() puts them in place. Everything happens relative
    // to the folder as it was opened once, and only while `target` is still the file that was
    // read, unchanged.
    Status stage(const std::string& target, const NewContents& contents);

    size_t pending() const { return pending_.size(); }
    // What the staged files will write and flush: a file patched in place counts its new runs
    // only, a copy the whole of it.
    size_t pendingBytes() const { return pendingBytes_; }

    // Makes every staged file durable and puts it in place of its target. One status per
    // staged file, in the order staged.
    std::vector<Status> commit();
    // The same in two steps, so that the flush to disk of one batch runs while the next is
    // staged: beginCommit() ends the batch, writes its patch sets and starts the flush beside
    // the caller; finishCommit() waits for it and puts the batch's files in place, with one
    // status per file of that batch. One batch at a time is begun.
    void beginCommit();
    bool committing() const { return flush_.has_value(); }
    std::vector<Status> finishCommit();
    // Drops the files staged since the last batch was begun, which stay as they were; returns
    // how many there were.
    size_t abandon();

    // Makes the renames of every commit so far durable; the destructor does it too.
    void syncFolders();

private:
    struct Staged {
        std::string target;
        std::string name; // in its folder
        int dir = -1;     // the folder, held open in folders_
        WriteMode mode = WriteMode::Replace;
        Fd fd;              // the hidden file: a copy or a redo file
        std::string hidden; // its name once it has one, while it is this run's to remove
        Fd original;        // the target as staged, to tell whether it changed since
        std::optional<FileIdentity> was; // the target's identity then; none for a new file
        mode_t bits = 0;   // its mode, given again once written: a write drops setuid and setgid
        uint64_t size = 0; // of the new contents
        std::optional<Patch> patch; // for PatchInPlace
        uint64_t seq = 0;           // of its change in the run's journal
    };
    int folder(const std::string& path);
    Status openTarget(const NewContents& contents, Staged& s);
    Status stageFile(const NewContents& contents, Staged& s);
    Status stagePatch(Patch patch, Staged& s);
    // The patch set of a folder: the patches of the batch's files there, one after the other.
    struct PatchSet {
        int dir = -1;
        std::string folder;
        Fd fd;
        std::string name;              // once it has one
        std::vector<size_t> members;   // into pending_
        std::vector<SetMember> placed; // where each member's patch lies in the set
    };
    std::vector<PatchSet> writeSets(std::vector<Status>& statuses);
    void writeSet(PatchSet& set, std::vector<Status>& statuses);
    void nameSets(std::vector<PatchSet>& sets, std::vector<Status>& statuses);
    void endSet(PatchSet& set, const std::vector<bool>& begun, std::vector<Status>& statuses);
    void writePatches(std::vector<PatchSet>& sets, std::vector<Status>& statuses);
    void replace(Staged& s, Status& status);
    void writeInPlace(Staged& s, Status& status);
    std::vector<Status> waitForFlush();
    static void Abandon(std::vector<Staged>& files);
    Status journal(const NewContents& contents, Staged& s);
    void journalDone(const Staged& s);

    Notice notice_;
    AudioCheck check_;
    FlushPolicy policy_;
    std::vector<Staged> pending_; // staged since the last batch was begun
    std::vector<Staged> batch_;   // the batch begun, until it is finished
    std::vector<PatchSet> sets_;  // its patch sets
    // The flush of the batch begun: the files', the sets' and the journal's descriptors and
    // statuses, and its end.
    struct Flush {
        std::vector<int> fds;
        std::vector<Status> statuses;
        std::future<void> done;
    };
    std::optional<Flush> flush_;
    std::map<std::string, Fd> folders_;          // every folder this run works in, opened once
    std::set<int> renamedIn_;                    // folders whose renames are not yet durable
    std::set<std::pair<dev_t, ino_t>> prepared_; // folders already recovered
    size_t pendingBytes_ = 0;
    std::optional<HeldSignals> held_;
    RunJournal* journal_ = nullptr;
};

} // namespace orvo
