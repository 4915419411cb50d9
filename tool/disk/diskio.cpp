// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/diskio.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tool/base/fileio.h"
#include "tool/disk/signals.h"

namespace orvo {

namespace {

SystemIo gSystemIo;
DiskIo* gDiskIo = &gSystemIo;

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

} // namespace

std::future<void> DiskIo::aside(std::function<void()> work) {
    std::promise<void> done;
    work();
    done.set_value();
    return done.get_future();
}

std::future<void> SystemIo::aside(std::function<void()> work) {
    // The thread takes the mask of the thread that starts it: the signals held while it starts
    // stay held there, and go to the caller's thread, which decides when they act.
    // Where no thread can be had (a limit on the user's tasks), the work runs here instead. It
    // is given a copy: the thread that failed may have taken the one it was given.
    const HeldSignals held;
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return DiskIo::aside(std::move(work));
    }
}

Fd SystemIo::openAt(int dir, const std::string& path, int flags, mode_t mode) {
    return Fd(::openat(dir, path.c_str(), flags, mode));
}

Fd SystemIo::makeUnnamed(int dir) {
    return Fd(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

bool SystemIo::linkUnnamed(int fd, int dir, const std::string& name) {
    // Through /proc, which needs no privilege, unlike AT_EMPTY_PATH.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool SystemIo::writeAt(int fd, const char* data, size_t size, off_t at) {
    return WriteAllAt(fd, data, size, at);
}

bool SystemIo::copyRange(int in, off_t from, int out, off_t at, uint64_t length) {
    return CopyRange(in, from, out, at, length);
}

bool SystemIo::truncate(int fd, off_t size) {
    return ::ftruncate(fd, size) == 0;
}

// btrfs writes every block anew, also over the file's own: no fallocate() reserves room for a
// write in place there, and asking waits on the writing of the range and allocates extents
// the write then leaves. There a full disk fails the write itself, whose patch is kept for the
// next run to finish.
bool SystemIo::reserve(int fd, off_t at, off_t length) {
    struct statfs fs;
    if (length <= 0 || (::fstatfs(fd, &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC))
        return true;
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, at, length) == 0 || errno == EOPNOTSUPP;
}

bool SystemIo::dataSync(int fd) {
    return ::fdatasync(fd) == 0;
}

bool SystemIo::syncRange(int fd, unsigned flags) {
    return ::sync_file_range(fd, 0, 0, flags) == 0;
}

bool SystemIo::syncFolder(int dir) {
    return ::fsync(dir) == 0;
}

bool SystemIo::syncFileSystem(int fd) {
    return ::syncfs(fd) == 0;
}

bool SystemIo::rename(int dir, const std::string& from, const std::string& to) {
    return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0;
}

bool SystemIo::renameNoReplace(int dir, const std::string& from, const std::string& to) {
    return ::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool SystemIo::link(int dir, const std::string& from, const std::string& to) {
    return ::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0;
}

bool SystemIo::unlinkAt(int dir, const std::string& path) {
    return ::unlinkat(dir, path.c_str(), 0) == 0;
}

bool SystemIo::journalsInOrder(int fd) {
    struct statfs fs;
    struct stat st;
    if (::fstatfs(fd, &fs) != 0 || ::fstat(fd, &st) != 0)
        return false;
    if (fs.f_type == XFS_SUPER_MAGIC)
        return true;
    return fs.f_type == EXT4_SUPER_MAGIC && ExtJournalsInOrder(st.st_dev); // also ext2 and ext3
}

DiskIo& Disk() {
    return *gDiskIo;
}

ScopedDiskIo::ScopedDiskIo(DiskIo& io) : previous_(gDiskIo) {
    gDiskIo = &io;
}

ScopedDiskIo::~ScopedDiskIo() {
    gDiskIo = previous_;
}

} // namespace orvo
