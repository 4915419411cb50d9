// SPDX-License-Identifier: GPL-3.0-or-later
// The header of an ID3v2 tag at the start of a file, read in one place for every part of orvo
// that needs the size it claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tool/base/bytes.h"

namespace orvo {

struct Id3v2Header {
    int version = 0; // the major version: 2, 3 or 4
    unsigned char flags = 0;
    // Of the tag after its header, a footer not counted; none when a byte of the size has its
    // top bit set, as no valid tag has.
    std::optional<uint32_t> size;

    bool hasFooter() const { return flags & 0x10; }
};

// The header that begins `file`; none when the file begins with no ID3v2 tag.
std::optional<Id3v2Header> ReadId3v2Header(Bytes file);

// The end of the ID3v2 tag at the start of `file` as its header claims it, footer included; 0
// without one. A size byte TagLib cannot read counts as a size of nothing, as TagLib takes it.
size_t Id3v2ClaimedEnd(Bytes file);

} // namespace orvo
