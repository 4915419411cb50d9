// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/hiddenfiles.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/paths.h"
#include "tool/disk/diskio.h"

namespace orvo {

// Returns an fd with `name` empty when the file has no name yet, or with `name` set to the copy's
// name; on failure both are empty.
Fd MakeHiddenFile(int dir, const std::string& target, std::string& name) {
    name.clear();
    Fd fd = Disk().makeUnnamed(dir);
    if (fd) {
        ::flock(fd.get(), LOCK_EX | LOCK_NB);
        return fd;
    }
    // Only the errors that mean the file system has no unnamed files lead to a named copy; any
    // other failure returns at once, errno kept.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return fd;
    const std::string prefix = NameOf(HiddenPrefix(target, {HiddenKind::Copy, 0}));
    for (int attempt = 0; attempt < 10; ++attempt) {
        name = prefix + RandomEnding();
        fd = Disk().openAt(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            return fd;
        // An open file whose lock failed is held by another process, so the loop stops; only a
        // name already in use (EEXIST) tries another ending.
        if (fd || errno != EEXIST)
            break;
    }
    name.clear();
    return Fd();
}

bool NameHiddenFile(int dir, int fd, const std::string& target, const HiddenName& hidden,
                    std::string& name) {
    // A copy named at creation already has a name of its kind, so nothing is renamed.
    if (!name.empty() && hidden.kind == HiddenKind::Copy)
        return true;
    const std::string prefix = NameOf(HiddenPrefix(target, hidden));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string next = prefix + RandomEnding();
        // The new name never replaces an existing one: EEXIST just tries another random ending, up
        // to 100 times.
        if (name.empty() ? Disk().linkUnnamed(fd, dir, next)
                         : Disk().renameNoReplace(dir, name, next)) {
            name = next;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

Fd TakeAbandoned(int dir, const std::string& name, bool* another) {
    Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st, now;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fd();
    // A file owned by neither this user nor root is refused and reported through `another`.
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        if (another)
            *another = true;
        return Fd();
    }
    // Still the same file under that name once locked: another run may have cleaned it up.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev)
        return Fd();
    return fd;
}

} // namespace orvo
