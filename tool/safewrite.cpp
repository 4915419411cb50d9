#include "safewrite.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace orvo {

namespace {

constexpr unsigned kWaitAndWrite =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

std::string Reason(int err) {
    return std::strerror(err);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool CopyAll(int from, int to) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break; // the kernel cannot copy here: copy through a buffer
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!WriteAll(to, buffer.data(), size_t(n)))
            return false;
    }
}

} // namespace

FileReplacer::FileReplacer() {
    sigemptyset(&oldMask_);
}

FileReplacer::~FileReplacer() {
    for (const Pending& p : pending_) {
        ::close(p.fd);
        ::unlink(p.temp.c_str());
    }
    restoreSignals();
    syncFolders();
}

void FileReplacer::syncFolders() {
    // A rename is durable once its folder is. Until then a crash brings back the old file,
    // which is whole too; so one flush per folder at the end of a run is enough.
    for (const std::string& folder : folders_) {
        const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    folders_.clear();
}

void FileReplacer::blockSignals() {
    if (blocked_)
        return;
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &oldMask_);
    blocked_ = true;
}

void FileReplacer::restoreSignals() {
    if (!blocked_)
        return;
    blocked_ = false;
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr); // a signal that waited acts now
}

bool FileReplacer::createTemp(const std::string& target, int& fd, std::string& temp,
                              std::string& error) {
    // A new file (a playlist) gets the usual permissions; a replaced one keeps its own.
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        error = Reason(errno);
        return false;
    }
    blockSignals();
    // Keep the hidden name within the usual limit of 255 bytes for a name.
    temp = FolderOf(target) + "/." + NameOf(target).substr(0, 200) + ".orvo-XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write in the folder " + FolderOf(target) + ": " + Reason(errno);
        if (pending_.empty())
            restoreSignals();
        return false;
    }
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return true;
    }
    // The owner can only be kept where we may give the file away; the mode always.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // not the owner's group: the permissions below still apply to the new owner
    }
    ::fchmod(fd, st.st_mode & 07777);
    return true;
}

bool FileReplacer::stage(const std::string& target, const TagLib::ByteVector& data,
                         std::string& error) {
    int fd = -1;
    std::string temp;
    if (!createTemp(target, fd, temp, error))
        return false;
    if (!WriteAll(fd, data.data(), data.size())) {
        error = "cannot write the new file: " + Reason(errno);
        ::close(fd);
        discard(temp);
        return false;
    }
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    pending_.push_back({target, temp, fd});
    pendingBytes_ += data.size();
    return true;
}

bool FileReplacer::makeCopy(const std::string& target, std::string& temp, std::string& error) {
    const int from = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        error = Reason(errno);
        return false;
    }
    int fd = -1;
    const bool made = createTemp(target, fd, temp, error);
    const bool copied = made && CopyAll(from, fd);
    if (made && !copied)
        error = "cannot copy the file: " + Reason(errno);
    ::close(from);
    if (made)
        ::close(fd);
    if (made && !copied)
        discard(temp);
    return copied;
}

bool FileReplacer::stageCopied(const std::string& target, const std::string& temp,
                               std::string& error) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(errno);
        discard(temp);
        return false;
    }
    struct stat st;
    pendingBytes_ += ::fstat(fd, &st) == 0 ? size_t(st.st_size) : 0;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    pending_.push_back({target, temp, fd});
    return true;
}

void FileReplacer::discard(const std::string& temp) {
    ::unlink(temp.c_str());
    if (pending_.empty())
        restoreSignals();
}

// Every new file must be durable before any rename. A flush per file costs a journal commit
// and a flush of the disk's cache each. Where the file system journals in order (ext2/3/4,
// XFS), it is enough to wait until each file's data is written, then flush one file: its
// journal commit carries the earlier files' metadata and its cache flush their data. Elsewhere
// (btrfs logs each file on its own) every file is flushed.
void FileReplacer::flush(std::vector<std::string>& errors) {
    const auto fail = [&errors](size_t i) {
        errors[i] = "cannot flush the new file to disk: " + Reason(errno);
    };
    std::map<dev_t, size_t> lastOnDevice;
    for (size_t i = 0; i < pending_.size(); ++i) {
        const int fd = pending_[i].fd;
        struct stat st;
        struct statfs fs;
        if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0) {
            fail(i);
        } else if (fs.f_type != EXT4_SUPER_MAGIC && fs.f_type != XFS_SUPER_MAGIC) {
            if (::fdatasync(fd) != 0)
                fail(i);
        } else if (::sync_file_range(fd, 0, 0, kWaitAndWrite) != 0) {
            fail(i);
        } else {
            lastOnDevice[st.st_dev] = i;
        }
    }
    for (const auto& [device, i] : lastOnDevice) {
        if (::fdatasync(pending_[i].fd) == 0)
            continue;
        for (size_t k = 0; k < pending_.size(); ++k) // then none of them is known to be safe
            if (struct stat st; ::fstat(pending_[k].fd, &st) == 0 && st.st_dev == device)
                fail(k);
    }
}

std::vector<std::string> FileReplacer::commit() {
    std::vector<std::string> errors(pending_.size());
    flush(errors);
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        ::close(p.fd);
        if (errors[i].empty() && ::rename(p.temp.c_str(), p.target.c_str()) != 0)
            errors[i] = "cannot replace the file: " + Reason(errno);
        if (!errors[i].empty())
            ::unlink(p.temp.c_str());
        else
            folders_.insert(FolderOf(p.target));
    }
    pending_.clear();
    pendingBytes_ = 0;
    restoreSignals();
    return errors;
}

} // namespace orvo
