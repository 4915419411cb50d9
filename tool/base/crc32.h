// SPDX-License-Identifier: GPL-3.0-or-later
// The CRC-32 of IEEE 802.3, as zlib computes it: what tells a whole record of orvo's own files
// (recovery files, run journals) from a torn one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvo {

// The CRC of `size` bytes at `data`, continuing from `crc` (0 to begin).
uint32_t Crc32(uint32_t crc, const char* data, size_t size);

} // namespace orvo
