#include "tool/disk/rename.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "tool/base/paths.h"
#include "tool/disk/diskio.h"

namespace orvo {

namespace {

// Without the kernel's no-replace rename, a hard link is just as safe: it fails on an
// existing name. Returns false with `err` set.
bool LinkInstead(const std::string& from, const std::string& to, int& err) {
    if (!Disk().link(AT_FDCWD, from, to)) {
        err = errno;
        return false;
    }
    Disk().unlinkAt(AT_FDCWD, from);
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

bool RenameNoReplace(const std::string& from, const std::string& to, int& err) {
    DiskIo& disk = Disk();
    if (disk.renameNoReplace(AT_FDCWD, from, to))
        return true;
    err = errno;
    if (err == EINVAL || err == ENOSYS)
        return LinkInstead(from, to, err);
    if (err != EEXIST || !SameFile(from, to) || NameOf(from) == NameOf(to))
        return false;
    // The same file under another case of its name: go through a name that is free.
    const std::string step = from + ".orvo-rename";
    if (!disk.renameNoReplace(AT_FDCWD, from, step)) {
        err = errno;
        return false;
    }
    if (!disk.renameNoReplace(AT_FDCWD, step, to)) {
        err = errno;
        disk.renameNoReplace(AT_FDCWD, step, from);
        return false;
    }
    return true;
}

} // namespace orvo
