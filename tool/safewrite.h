// Replacing files without ever leaving one half written.
//
// New contents go into a hidden file in the target's own folder, with the target's permissions
// and owner. Once the contents are on disk, one rename puts each in place of its target, so a
// crash, a kill or a full disk leaves every file either old or new. Files are handled in
// batches that share their flushes to disk (see FileReplacer::flush), which costs far less
// than a full flush per file. While a batch is open, SIGINT, SIGTERM,
// SIGHUP and SIGQUIT wait until it is done, so that an interrupted run leaves no hidden file
// behind; only an unblockable kill can leave one (named ".NAME.orvo-XXXXXX").
#pragma once

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include <taglib/tbytevector.h>

namespace orvo {

class FileReplacer {
public:
    FileReplacer();
    ~FileReplacer(); // abandons what was not committed
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Writes `data` as the new contents of `target` (an existing regular file).
    bool stage(const std::string& target, const TagLib::ByteVector& data, std::string& error);

    // Copies `target` into a new hidden file for the caller to change in place (large files);
    // `temp` names it. Hand it back with stageCopied() or drop it with discard().
    bool makeCopy(const std::string& target, std::string& temp, std::string& error);
    bool stageCopied(const std::string& target, const std::string& temp, std::string& error);
    void discard(const std::string& temp);

    size_t pending() const { return pending_.size(); }
    size_t pendingBytes() const { return pendingBytes_; }

    // Makes every staged file durable and renames it over its target. Returns one error text
    // per staged file, in the order staged (empty when that file was replaced).
    std::vector<std::string> commit();

    // Makes the renames of every commit so far durable; the destructor does it too.
    void syncFolders();

private:
    struct Pending {
        std::string target;
        std::string temp;
        int fd;
    };
    void flush(std::vector<std::string>& errors);
    bool createTemp(const std::string& target, int& fd, std::string& temp, std::string& error);
    void blockSignals();
    void restoreSignals();

    std::vector<Pending> pending_;
    std::set<std::string> folders_;
    size_t pendingBytes_ = 0;
    bool blocked_ = false;
    sigset_t oldMask_;
};

} // namespace orvo
