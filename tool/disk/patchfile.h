// SPDX-License-Identifier: GPL-3.0-or-later
// A patch file: the new runs of bytes of a file that is changed in place, with the file's inode
// and its sizes before and after, and a checksum that tells a whole one from a torn one. Made
// durable before the runs are written, it lets the next run finish a write that a crash stopped.
//
// The bytes: "orvo patch 1\n", then little-endian 64-bit numbers: inode, size before, size
// after, the count of runs, and per run its offset, its length and its bytes; last the CRC-32
// of all that came before, as a 64-bit number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "tool/disk/status.h"

namespace orvo {

// New bytes to write into a file in place.
struct PatchRegion {
    uint64_t offset;
    std::string bytes;
};

struct Patch {
    uint64_t inode = 0;
    uint64_t oldSize = 0;
    uint64_t newSize = 0;
    std::vector<PatchRegion> regions;
};

std::string EncodePatch(const Patch& patch);

// The patch that `text` holds when it is whole (its checksum agrees), belongs to the file with
// `inode` and writes nothing past the size after; nothing otherwise.
std::optional<Patch> DecodePatch(std::string_view text, ino_t inode);

// Writes the regions into the file open at `fd` and gives it its new size (not yet durable).
Status ApplyPatch(int fd, const Patch& patch);

} // namespace orvo
