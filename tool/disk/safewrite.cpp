#include "tool/disk/safewrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tool/base/fileio.h"
#include "tool/base/paths.h"
#include "tool/disk/hiddenfiles.h"

namespace orvo {

namespace {

constexpr unsigned kWaitAndWrite =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

std::string Reason(int err) {
    return std::strerror(err);
}

void SyncFolder(const std::string& folder) {
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Whether the ext2/3/4 file system on `device` journals with its data in order: the driver
// lists "data=ordered" or "data=journal" among the options of such a mount, and nothing of the
// kind without a journal.
bool ExtJournalsInOrder(dev_t device) {
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(device), minor(device));
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    const std::string path(target, size_t(n));
    std::ifstream options("/proc/fs/ext4/" + path.substr(path.rfind('/') + 1) + "/options");
    for (std::string line; std::getline(options, line);)
        if (line == "data=ordered" || line == "data=journal")
            return true;
    return false;
}

bool HasOwnerOf(int fd, const struct stat& st) {
    if (::fchown(fd, st.st_uid, st.st_gid) == 0)
        return true;
    struct stat mine;
    return ::fstat(fd, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid;
}

} // namespace

FileReplacer::FileReplacer(Notice notice) : notice_(std::move(notice)) {
    sigemptyset(&oldMask_);
}

FileReplacer::~FileReplacer() {
    for (const Pending& p : pending_) {
        ::close(p.fd);
        if (!p.temp.empty())
            ::unlink(p.temp.c_str());
    }
    for (const auto& [temp, p] : copies_) {
        ::unlink(temp.c_str());
        ::close(p.fd);
    }
    restoreSignals();
    syncFolders();
}

std::string FileReplacer::WriteRefusal(const std::string& target, const struct stat& st) {
    // The owner's own write bit cannot be taken away by an access list; nor can root's rights.
    const uid_t me = ::geteuid();
    if (me == 0 || (st.st_uid == me && (st.st_mode & S_IWUSR)))
        return {};
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0)
        return {};
    if (errno == EACCES || errno == EPERM)
        return "permission denied";
    return Reason(errno);
}

void FileReplacer::prepareFolder(const std::string& folder) {
    if (!prepared_.insert(folder).second)
        return;
    CleanUpFolder(folder, [this](const std::string& line) {
        if (notice_)
            notice_(line);
    });
}

void FileReplacer::syncFolders() {
    // A rename is durable once its folder is. Until then a crash brings back the old file,
    // which is whole too; so one flush per folder at the end of a run is enough.
    for (const std::string& folder : folders_)
        SyncFolder(folder);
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

// The new file must look like the old one in all but its contents: owner, group, mode and
// extended attributes. Where it cannot, the old file is written in place instead.
bool FileReplacer::takeOnAttributes(const std::string& target, const struct stat& st, int fd,
                                    Pending& p) {
    p.inode = st.st_ino;
    if (st.st_nlink > 1 || !HasOwnerOf(fd, st))
        return false;
    ::fchmod(fd, st.st_mode & 07777);
    // Most files have no attributes: one call tells, with room for the usual few.
    std::vector<char> names(1024);
    ssize_t size = ::listxattr(target.c_str(), names.data(), names.size());
    if (size < 0 && errno == ERANGE) {
        size = ::listxattr(target.c_str(), nullptr, 0);
        names.resize(size_t(std::max<ssize_t>(size, 0)) + 1);
        size = size < 0 ? size : ::listxattr(target.c_str(), names.data(), names.size());
    }
    if (size < 0)
        return errno == ENOTSUP;
    for (const char* name = names.data(); name < names.data() + size;
         name += std::strlen(name) + 1) {
        const ssize_t length = ::getxattr(target.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(static_cast<size_t>(length)), present(value.size());
        if (::getxattr(target.c_str(), name, value.data(), value.size()) != length)
            return false;
        // The system may already have given the new file the same value (a security label).
        if (::fgetxattr(fd, name, present.data(), present.size()) == length && value == present)
            continue;
        if (::fsetxattr(fd, name, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

bool FileReplacer::createTemp(const std::string& target, Pending& p, std::string& error) {
    p = {target, {}, -1, false, 0, {}};
    // A new file (a playlist) gets the usual permissions; a replaced one keeps its own.
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        error = Reason(errno);
        return false;
    }
    const std::string folder = FolderOf(target);
    prepareFolder(folder);
    blockSignals();
    for (int attempt = 0; p.fd < 0 && attempt < 10; ++attempt) {
        p.temp = HiddenPrefix(target) + "XXXXXX";
        p.fd = ::mkostemp(p.temp.data(), O_CLOEXEC);
        if (p.fd < 0)
            break;
        // Held for as long as this run uses it, so that no other run takes it for a leftover.
        if (::flock(p.fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(p.fd);
            p.fd = -1;
        }
    }
    if (p.fd < 0) {
        error = "cannot write in the folder " + folder + ": " + Reason(errno);
        if (pending_.empty() && copies_.empty())
            restoreSignals();
        return false;
    }
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(p.fd, 0666 & ~mask);
        return true;
    }
    p.inPlace = !takeOnAttributes(target, st, p.fd, p);
    return true;
}

bool FileReplacer::stage(const std::string& target, Bytes data, std::string& error) {
    Pending p;
    if (!createTemp(target, p, error))
        return false;
    if (!WriteAllAt(p.fd, reinterpret_cast<const char*>(data.data()), data.size(), 0)) {
        error = "cannot write the new file: " + Reason(errno);
        ::close(p.fd);
        if (!p.temp.empty())
            ::unlink(p.temp.c_str());
        if (pending_.empty() && copies_.empty())
            restoreSignals();
        return false;
    }
    ::sync_file_range(p.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    pending_.push_back(p);
    pendingBytes_ += data.size();
    return true;
}

bool FileReplacer::makeEmpty(const std::string& target, std::string& temp, int& fd,
                             std::string& error) {
    Pending p;
    if (!createTemp(target, p, error))
        return false;
    temp = p.temp;
    fd = p.fd;
    copies_[temp] = p;
    return true;
}

bool FileReplacer::stagePatch(const std::string& target, Patch patch, std::string& error) {
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) {
        error = Reason(errno);
        return false;
    }
    if (uint64_t(st.st_size) != patch.oldSize) {
        error = "the file changed while orvo worked on it";
        return false;
    }
    patch.inode = st.st_ino;
    prepareFolder(FolderOf(target));
    blockSignals();
    Pending p{target, RedoPrefix(target, st.st_ino, true) + "XXXXXX", -1, false, st.st_ino, {}};
    p.fd = ::mkostemp(p.temp.data(), O_CLOEXEC);
    if (p.fd >= 0 && ::flock(p.fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(p.fd);
        p.fd = -1;
    }
    const std::string text = p.fd < 0 ? std::string() : EncodePatch(patch);
    if (p.fd < 0 || !WriteAllAt(p.fd, text.data(), text.size(), 0)) {
        error = "cannot write in the folder " + FolderOf(target) + ": " + Reason(errno);
        if (p.fd >= 0) {
            ::close(p.fd);
            ::unlink(p.temp.c_str());
        }
        if (pending_.empty() && copies_.empty())
            restoreSignals();
        return false;
    }
    ::sync_file_range(p.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    p.patch = std::make_shared<const Patch>(std::move(patch));
    pending_.push_back(p);
    pendingBytes_ += text.size();
    return true;
}

bool FileReplacer::stageCopied(const std::string&, const std::string& temp, std::string& error) {
    const auto it = copies_.find(temp);
    if (it == copies_.end()) {
        error = "the copy is gone";
        return false;
    }
    Pending p = it->second;
    copies_.erase(it);
    struct stat st;
    pendingBytes_ += ::fstat(p.fd, &st) == 0 ? size_t(st.st_size) : 0;
    ::sync_file_range(p.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    pending_.push_back(p);
    return true;
}

void FileReplacer::discard(const std::string& temp) {
    ::unlink(temp.c_str());
    if (const auto it = copies_.find(temp); it != copies_.end()) {
        ::close(it->second.fd);
        copies_.erase(it);
    }
    if (pending_.empty() && copies_.empty())
        restoreSignals();
}

bool FileReplacer::journalsInOrder(int fd, dev_t device) {
    if (const auto it = ordered_.find(device); it != ordered_.end())
        return it->second;
    struct statfs fs;
    bool ordered = false;
    if (::fstatfs(fd, &fs) == 0) {
        if (fs.f_type == XFS_SUPER_MAGIC)
            ordered = true;
        else if (fs.f_type == EXT4_SUPER_MAGIC) // also ext2 and ext3
            ordered = ExtJournalsInOrder(device);
    }
    return ordered_[device] = ordered;
}

// Every new file must be durable before any rename, and every patch file before its file is
// written. A flush per file costs a journal commit and a flush of the disk's cache each. Where
// the file system journals in order (ext3/4 with ordered or journalled data, XFS), it is enough
// to wait until each file's data is written, then flush one file: its journal commit carries
// the earlier files' metadata and its cache flush their data. Elsewhere (no journal, btrfs,
// which logs each file on its own) every file is flushed. `fds` may hold -1 for files to skip.
void FileReplacer::flush(const std::vector<int>& fds, std::vector<std::string>& errors,
                         const char* what) {
    const auto fail = [&errors, what](size_t i) {
        errors[i] = std::string("cannot flush ") + what + " to disk: " + Reason(errno);
    };
    std::map<dev_t, size_t> lastOnDevice;
    for (size_t i = 0; i < fds.size(); ++i) {
        struct stat st;
        if (fds[i] < 0 || !errors[i].empty())
            continue;
        if (::fstat(fds[i], &st) != 0) {
            fail(i);
        } else if (!journalsInOrder(fds[i], st.st_dev)) {
            if (::fdatasync(fds[i]) != 0)
                fail(i);
        } else if (::sync_file_range(fds[i], 0, 0, kWaitAndWrite) != 0) {
            fail(i);
        } else {
            lastOnDevice[st.st_dev] = i;
        }
    }
    for (const auto& [device, i] : lastOnDevice) {
        if (::fdatasync(fds[i]) == 0)
            continue;
        for (size_t k = 0; k < fds.size(); ++k) // then none of them is known to be safe
            if (struct stat st; fds[k] >= 0 && ::fstat(fds[k], &st) == 0 && st.st_dev == device)
                fail(k);
    }
}

void FileReplacer::replace(Pending& p, std::string& error) {
    if (::rename(p.temp.c_str(), p.target.c_str()) != 0)
        error = "cannot replace the file: " + Reason(errno);
    else
        folders_.insert(FolderOf(p.target));
}

// The new contents are durable in the hidden file. Named as a redo file, durably, they let a
// later run finish what a crash interrupts here; then the target is written over.
void FileReplacer::writeInPlace(Pending& p, std::string& error) {
    struct stat st, mine;
    const int target = ::open(p.target.c_str(), O_WRONLY | O_CLOEXEC);
    if (target < 0 || ::fstat(target, &st) != 0 || st.st_ino != p.inode) {
        error = target < 0 ? "cannot write the file: " + Reason(errno)
                           : std::string("the file was replaced while orvo worked on it");
        if (target >= 0)
            ::close(target);
        return;
    }
    // Room first, so that a full disk stops the write before it has begun.
    if (::fstat(p.fd, &mine) != 0 ||
        (mine.st_size > st.st_size &&
         ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, mine.st_size) != 0 && errno != EOPNOTSUPP)) {
        error = "cannot write the file: " + Reason(errno);
        ::close(target);
        return;
    }
    const std::string folder = FolderOf(p.target);
    std::string journal;
    if (!RenameHiddenFile(p.temp, RedoPrefix(p.target, p.inode), journal)) {
        error = "cannot write in the folder " + folder + ": " + Reason(errno);
        ::close(target);
        return;
    }
    p.temp = journal;
    SyncFolder(folder);
    if (OverwriteWith(p.fd, target, error)) {
        ::unlink(journal.c_str());
        SyncFolder(folder);
    } else {
        error += "; the file is half written, its new contents are kept in " + journal +
                 " and the next run in this folder finishes the write";
    }
    p.temp.clear(); // kept or gone: not for the caller to remove
    ::close(target);
}

std::vector<std::string> FileReplacer::commit() {
    std::vector<std::string> errors(pending_.size());
    std::vector<int> fds;
    for (const Pending& p : pending_)
        fds.push_back(p.fd);
    flush(fds, errors, "the new file");
    writePatches(errors);
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        if (errors[i].empty() && !p.patch)
            p.inPlace ? writeInPlace(p, errors[i]) : replace(p, errors[i]);
        if (!errors[i].empty() && !p.temp.empty())
            ::unlink(p.temp.c_str());
        ::close(p.fd);
    }
    pending_.clear();
    pendingBytes_ = 0;
    if (copies_.empty())
        restoreSignals();
    return errors;
}

// The patch files are durable (flushed with the batch). Where the file system does not journal
// in order, their names are made durable too, by a flush of their folders. Then the new runs
// are written in place, all files flushed together, and the patch files removed.
void FileReplacer::writePatches(std::vector<std::string>& errors) {
    std::set<std::string> folders;
    for (size_t i = 0; i < pending_.size(); ++i)
        if (struct stat st; pending_[i].patch && errors[i].empty() &&
                            ::fstat(pending_[i].fd, &st) == 0 &&
                            !journalsInOrder(pending_[i].fd, st.st_dev))
            folders.insert(FolderOf(pending_[i].target));
    for (const std::string& folder : folders)
        SyncFolder(folder);
    std::vector<int> targets(pending_.size(), -1);
    std::vector<bool> begun(pending_.size(), false);
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        if (!p.patch || !errors[i].empty())
            continue;
        struct stat st;
        targets[i] = ::open(p.target.c_str(), O_WRONLY | O_CLOEXEC);
        if (targets[i] < 0 || ::fstat(targets[i], &st) != 0) {
            errors[i] = "cannot write the file: " + Reason(errno);
        } else if (st.st_ino != p.inode || uint64_t(st.st_size) != p.patch->oldSize) {
            errors[i] = "the file changed while orvo worked on it";
        } else {
            begun[i] = true;
            if (ApplyPatch(targets[i], *p.patch, errors[i]))
                ::sync_file_range(targets[i], 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    }
    flush(targets, errors, "the changed file");
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        if (targets[i] >= 0)
            ::close(targets[i]);
        if (!p.patch)
            continue;
        if (errors[i].empty()) {
            ::unlink(p.temp.c_str());
            p.temp.clear();
        } else if (begun[i]) {
            errors[i] += "; its changes are kept in " + p.temp +
                         " and the next run in this folder finishes the write";
            p.temp.clear(); // kept: not for commit() to remove
        }
    }
}

} // namespace orvo
