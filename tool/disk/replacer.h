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
//   tag that fits the room of the old one): only the new runs are written, in place, after a
//   patch file holding them (disk/patchfile.h) was made durable beside the file.
// - RedoInPlace, where a rename would change the file in more than its contents (other hard
//   links, or an owner or attributes that a new file cannot take on): the file is written over
//   in place, after its whole new contents were made durable beside it as a redo file.
// Files are staged in batches that share their flushes to disk (disk/durability.h). While a
// batch is committed, SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until it is done
// (disk/signals.h); while the next file is read they act at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "tool/base/bytes.h"
#include "tool/base/fd.h"
#include "tool/disk/durability.h"
#include "tool/disk/patchfile.h"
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

// The file whose runs the new contents reuse, as it was read: open at `fd` (the caller's), with
// its device, inode and size then.
struct OriginalFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t size = 0;
};

struct NewContents {
    std::vector<ContentRun> runs;
    std::optional<OriginalFile> original; // only when the runs reuse the original's

    static NewContents Whole(Bytes bytes) { return {{ContentRun::OfBytes(bytes)}, std::nullopt}; }
    static NewContents FromOriginal(const OriginalFile& original, std::vector<ContentRun> runs) {
        return {std::move(runs), original};
    }
    uint64_t size() const;
    // Whether every run of the original lies where it lay, so that writing the new runs in
    // place (and cutting or growing the file to its new size) makes the new file.
    bool keepsOriginalOffsets() const;
};

class FileReplacer {
public:
    using Notice = std::function<void(const std::string&)>;
    // `notice` hears of what a killed run had left and this one put right.
    explicit FileReplacer(Notice notice = {});
    ~FileReplacer(); // abandons what was not committed
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Removes or finishes what killed runs left in `folder`; once per folder, also done before
    // the first file is staged there. Call it before reading a folder's files to change them.
    void prepareFolder(const std::string& folder);

    // Prepares `contents` as the new contents of `target` (an existing regular file, or a new
    // one when they are whole bytes); commit() puts them in place.
    Status stage(const std::string& target, const NewContents& contents);

    size_t pending() const { return pending_.size(); }
    size_t pendingBytes() const { return pendingBytes_; }

    // Makes every staged file durable and puts it in place of its target. One status per
    // staged file, in the order staged.
    std::vector<Status> commit();

    // Makes the renames of every commit so far durable; the destructor does it too.
    void syncFolders();

private:
    struct Staged {
        std::string target;
        WriteMode mode = WriteMode::Replace;
        Fd fd;                      // the hidden file: a copy, or a patch file
        std::string hidden;         // its name, while it is this run's to remove
        ino_t inode = 0;            // the target's
        std::optional<Patch> patch; // for PatchInPlace
    };
    Status stageFile(const std::string& target, const struct stat* st, const NewContents& contents,
                     Staged& s);
    Status stagePatch(const std::string& target, const struct stat& st, const NewContents& contents,
                      Staged& s);
    void writePatches(std::vector<Status>& statuses);
    void replace(Staged& s, Status& status);
    void writeInPlace(Staged& s, Status& status);

    Notice notice_;
    FlushPolicy policy_;
    std::vector<Staged> pending_;
    std::set<std::string> folders_;
    std::set<std::string> prepared_;
    size_t pendingBytes_ = 0;
    std::optional<HeldSignals> held_;
};

} // namespace orvo
