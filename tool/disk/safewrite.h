// Replacing files without ever leaving one half written.
//
// New contents go into a hidden file in the target's own folder, with the target's permissions,
// owner and extended attributes (access control lists among them). Once the contents are on
// disk, one rename puts each in place of its target, so a crash, a kill or a full disk leaves
// every file either old or new. A file that a rename would change in more than its contents (one
// with other hard links, or one whose owner or attributes the new file cannot take on) is
// written in place instead, after its new contents were made durable beside it as a redo file
// that a later run finishes from (see hiddenfiles.h). Files are handled in batches that share
// their flushes to disk (see FileReplacer::flush). While a batch is open, SIGINT, SIGTERM,
// SIGHUP and SIGQUIT wait until it is done; what an unblockable kill leaves behind, the next
// run that works in that folder removes or finishes.
#pragma once

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "tool/base/bytes.h"
#include "tool/disk/hiddenfiles.h"

namespace orvo {

class FileReplacer {
public:
    using Notice = std::function<void(const std::string&)>;
    // `notice` hears of what a killed run had left and this one put right.
    explicit FileReplacer(Notice notice = {});
    ~FileReplacer(); // abandons what was not committed
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Why this user may not change `target` ("permission denied", ...); empty when it may.
    // `st` is what stat() gives for it.
    static std::string WriteRefusal(const std::string& target, const struct stat& st);

    // Removes or finishes what killed runs left in `folder`; once per folder, also done before
    // the first file is staged there. Call it before reading a folder's files to change them.
    void prepareFolder(const std::string& folder);

    // Writes `data` as the new contents of `target` (an existing regular file, or a new one).
    bool stage(const std::string& target, Bytes data, std::string& error);

    // Makes a new, empty hidden file beside `target` for the caller to write its new contents
    // into; `temp` names it, `fd` is open on it. Hand it back with stageCopied() or drop it
    // with discard().
    bool makeEmpty(const std::string& target, std::string& temp, int& fd, std::string& error);
    bool stageCopied(const std::string& target, const std::string& temp, std::string& error);
    void discard(const std::string& temp);

    // Writes the patch's new runs into `target` in place (a tag that fits the room of the old
    // one), after the patch was made durable beside it. `patch.oldSize` must be the file's size.
    bool stagePatch(const std::string& target, Patch patch, std::string& error);

    size_t pending() const { return pending_.size(); }
    size_t pendingBytes() const { return pendingBytes_; }

    // Makes every staged file durable and puts it in place of its target. Returns one error
    // text per staged file, in the order staged (empty when that file was replaced).
    std::vector<std::string> commit();

    // Makes the renames of every commit so far durable; the destructor does it too.
    void syncFolders();

private:
    struct Pending {
        std::string target;
        std::string temp;
        int fd;
        bool inPlace;
        ino_t inode;                        // the target's
        std::shared_ptr<const Patch> patch; // for a write of new runs in place
    };
    bool createTemp(const std::string& target, Pending& p, std::string& error);
    bool takeOnAttributes(const std::string& target, const struct stat& st, int fd, Pending& p);
    void flush(const std::vector<int>& fds, std::vector<std::string>& errors, const char* what);
    void writePatches(std::vector<std::string>& errors);
    bool journalsInOrder(int fd, dev_t device);
    void replace(Pending& p, std::string& error);
    void writeInPlace(Pending& p, std::string& error);
    void blockSignals();
    void restoreSignals();

    Notice notice_;
    std::vector<Pending> pending_;
    std::map<std::string, Pending> copies_; // made by makeEmpty, by name
    std::set<std::string> folders_;
    std::set<std::string> prepared_;
    std::map<dev_t, bool> ordered_;
    size_t pendingBytes_ = 0;
    bool blocked_ = false;
    sigset_t oldMask_;
};

} // namespace orvo
