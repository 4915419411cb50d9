// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a file to read it: never blocking, and only when what was opened is a regular file.
// A name that was a file when it was listed may be a FIFO, a device or a socket by the time it
// is read; opening a FIFO waits for a writer, forever, and reading a device may never end. So
// the type is judged on the descriptor opened, not on an earlier look at the name.
#pragma once

#include <string>

#include <sys/stat.h>

#include "tool/base/fd.h"

namespace orvo {

// Whether a symbolic link at the end of the path is followed.
enum class Links { Follow, Refuse };

// The reason given when a name leads to anything but a regular file.
inline constexpr const char* kNotRegularFile = "not a regular file";

// Opens `path` read-only. On success `st` is the opened file's; otherwise the Fd is empty and
// `error` says why.
Fd OpenRegularFile(const std::string& path, Links links, struct stat& st, std::string& error);

} // namespace orvo
