// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/base/inputfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace orvo {

Fd OpenRegularFile(const std::string& path, Links links, struct stat& st, std::string& error) {
    // O_NONBLOCK makes the open of a FIFO return at once; O_NOCTTY keeps a terminal from
    // becoming ours.
    const int flags =
        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    Fd fd(::open(path.c_str(), flags));
    if (!fd) {
        const int err = errno;
        struct stat seen;
        if (err == ENXIO && ::stat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode))
            error = kNotRegularFile; // a socket, or a device without its driver
        else if (err == ELOOP && links == Links::Refuse)
            error = "now a symbolic link; not followed";
        else
            error = std::strerror(err);
        return Fd();
    }
    if (::fstat(fd.get(), &st) != 0) {
        error = std::strerror(errno);
        return Fd();
    }
    if (!S_ISREG(st.st_mode)) {
        error = kNotRegularFile;
        return Fd();
    }
    // A regular file's reads never wait anyway; without the flag nothing that reads it later can
    // meet EAGAIN.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace orvo
