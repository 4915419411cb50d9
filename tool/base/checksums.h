// SPDX-License-Identifier: GPL-3.0-or-later
// Checksums of orvo's own files. The CRC-32 of IEEE 802.3, as zlib computes it, tells a whole
// record (recovery files, run journals) from a torn one; FNV-1a in 64 bits stands for bytes
// that a journal need not hold, to know them again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvo {

// The CRC of `size` bytes at `data`, continuing from `crc` (0 to begin).
uint32_t Crc32(uint32_t crc, const char* data, size_t size);

constexpr uint64_t kFnvStart = 0xcbf29ce484222325ull;
// FNV-1a of `size` bytes at `data`, continuing from `h`.
uint64_t Fnv1a64(uint64_t h, const char* data, size_t size);

} // namespace orvo
