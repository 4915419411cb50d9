// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/base/fileio.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

namespace orvo {

// pwrite may write fewer bytes than asked, so each pass moves data and the offset by what it
// wrote; EINTR retries without moving.
bool WriteAllAt(int fd, const char* data, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it becomes EIO to give the caller an errno.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
        at += n;
    }
    return true;
}

bool CopyRange(int in, off_t from, int out, off_t at, uint64_t length) {
    while (length > 0) {
        // copy_file_range moves from and at itself through the pointers, so only length is cut
        // here; if the buffer loop takes over, it goes on from where the kernel stopped.
        const ssize_t n = ::copy_file_range(in, &from, out, &at, size_t(length), 0);
        if (n > 0) {
            length -= uint64_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            errno = EIO; // the source ended early
            return false;
        }
        // Only these errors mean the kernel cannot copy between these files; any other is a
        // failure. Bytes the kernel already copied stay written.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break; // the kernel cannot copy here: through a buffer
    }
    // One MiB, and allocated only when the kernel left bytes to copy.
    std::vector<char> buffer(length > 0 ? 1 << 20 : 0);
    while (length > 0) {
        const ssize_t n =
            ::pread(in, buffer.data(), size_t(std::min<uint64_t>(length, buffer.size())), from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        if (!WriteAllAt(out, buffer.data(), size_t(n), at))
            return false;
        from += n;
        at += n;
        length -= uint64_t(n);
    }
    return true;
}

bool ReadAllAt(int fd, char* data, size_t size, uint64_t at) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // the file ends before
            return false;
        }
        data += n, size -= size_t(n), at += uint64_t(n);
    }
    return true;
}

// Unlike ReadAllAt this reads from the descriptor's current position up to end of file; on failure
// `out` keeps what was appended before.
bool ReadWhole(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, size_t(n));
    }
}

} // namespace orvo
