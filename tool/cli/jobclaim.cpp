// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/cli/jobclaim.h"

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace orvo {

void ReleaseJobClaim() {
    const char* claim = std::getenv("ORVO_JOB_CLAIM");
    const char* token = std::getenv("ORVO_JOB_TOKEN");
    if (!claim || !token || !*token)
        return;
    const int fd = ::open(claim, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // At most 64 bytes are read in one call. The claim is removed only when they equal the token
    // exactly, so a claim holding another job's token stays.
    char held[64];
    const ssize_t n = ::read(fd, held, sizeof held);
    ::close(fd);
    if (n > 0 && std::string(held, size_t(n)) == token)
        ::unlink(claim);
}

} // namespace orvo
