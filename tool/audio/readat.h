// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file at offsets, for the checks that look at the headers of a file too large to hold
// in memory (a mapped original, or new contents kept as pieces).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "tool/base/bytes.h"

namespace orvo {

// Reads `n` bytes at `offset` of a file into `out`; false when it cannot.
using ReadAt = std::function<bool(uint64_t offset, unsigned char* out, size_t n)>;

// The reader of bytes held in memory.
ReadAt ReaderOf(Bytes bytes);

} // namespace orvo
