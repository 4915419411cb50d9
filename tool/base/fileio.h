// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and copying whole runs of bytes across short writes and interrupted calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

namespace orvo {

// Writes all of `data` at `at` of `fd`; false with errno set when it cannot.
bool WriteAllAt(int fd, const char* data, size_t size, off_t at);

// Copies `length` bytes from `from` of `in` to `at` of `out`: by the kernel where it can (which
// shares the blocks on file systems that can), else through a buffer.
bool CopyRange(int in, off_t from, int out, off_t at, uint64_t length);

// Reads all of `size` bytes at `at` of `fd`, across short reads and interrupted calls; false
// with errno set when it cannot (EIO where the file ends before them).
bool ReadAllAt(int fd, char* data, size_t size, uint64_t at);
// Appends what is left to read from `fd` to `out`; false with errno set when a read fails.
bool ReadWhole(int fd, std::string& out);

} // namespace orvo
