#include "tool/disk/attributes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace orvo {

namespace {

bool HasOwnerOf(int fd, const struct stat& st) {
    if (::fchown(fd, st.st_uid, st.st_gid) == 0)
        return true;
    struct stat mine;
    return ::fstat(fd, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid;
}

// The names of the extended attributes of the file open at `from`, each ended by a zero;
// nothing when they cannot be listed (errno tells why).
std::optional<std::vector<char>> AttributeNames(int from) {
    // Most files have no attributes: one call tells, with room for the usual few.
    std::vector<char> names(1024);
    ssize_t size = ::flistxattr(from, names.data(), names.size());
    if (size < 0 && errno == ERANGE) {
        size = ::flistxattr(from, nullptr, 0);
        names.resize(size_t(std::max<ssize_t>(size, 0)) + 1);
        size = size < 0 ? size : ::flistxattr(from, names.data(), names.size());
    }
    if (size < 0)
        return std::nullopt;
    names.resize(size_t(size));
    return names;
}

bool CopyAttribute(int from, const char* name, int fd) {
    const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0)
        return false;
    std::vector<char> value(static_cast<size_t>(length)), present(value.size());
    if (::fgetxattr(from, name, value.data(), value.size()) != length)
        return false;
    // The system may already have given the new file the same value (a security label).
    if (::fgetxattr(fd, name, present.data(), present.size()) == length && value == present)
        return true;
    return ::fsetxattr(fd, name, value.data(), value.size(), 0) == 0;
}

} // namespace

Status WriteRefusal(const std::string& target, const struct stat& st) {
    // The owner's own write bit cannot be taken away by an access list; nor can root's rights.
    const uid_t me = ::geteuid();
    if (me == 0 || (st.st_uid == me && (st.st_mode & S_IWUSR)))
        return Status::Ok();
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0)
        return Status::Ok();
    if (errno == EACCES || errno == EPERM)
        return Status::Plain(Failure::PermissionDenied);
    return Status::Of(Failure::System);
}

bool TakeOnAttributes(int from, const struct stat& st, int fd) {
    if (st.st_nlink > 1 || !HasOwnerOf(fd, st))
        return false;
    ::fchmod(fd, st.st_mode & 07777);
    const std::optional<std::vector<char>> names = AttributeNames(from);
    if (!names)
        return errno == ENOTSUP;
    for (const char* name = names->data(); name < names->data() + names->size();
         name += std::strlen(name) + 1)
        if (!CopyAttribute(from, name, fd))
            return false;
    return true;
}

void GiveModeAgain(int fd, mode_t mode) {
    if (mode & (S_ISUID | S_ISGID))
        ::fchmod(fd, mode & 07777);
}

void GiveUsualMode(int fd) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

} // namespace orvo
