// SPDX-License-Identifier: GPL-3.0-or-later
// The header of an ID3v2 tag at the start of a file, read in one place for every part of orvo
// that needs the size it claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// One frame of an ID3v2 tag as the file holds it.
struct Id3v2Frame {
    std::string id;     // four characters; three in ID3v2.2
    uint16_t flags = 0; // as stored (none in ID3v2.2)
    // The frame's data with the tag's or the frame's unsynchronisation undone and a data length
    // indicator taken off; as stored when `packed`.
    std::string content;
    // Compressed, encrypted or grouped: its content means nothing without its flags.
    bool packed = false;
};

struct Id3v2Frames {
    int version = 0;
    // Of the whole tag as its header claims it, header and footer included.
    size_t size = 0;
    // False when a frame claims more than the tag holds: the frames after it are unknown.
    bool whole = true;
    std::string damaged; // the id of a frame that claims more than the tag holds
    bool extendedHeader = false;
    std::vector<Id3v2Frame> frames; // in their order, frames of no data among them
};

// The frames of the ID3v2 tag that begins `tag`, read without trusting any other reader: an
// extended header is passed over, unsynchronisation undone, and a frame of no data does not end
// the tag. Nothing when `tag` begins with no ID3v2 tag of a version 2 to 4 or holds less than
// its header claims.
std::optional<Id3v2Frames> ReadId3v2Frames(Bytes tag);

// The ID3v2.3 or ID3v2.4 tag that begins `file` written plainly in the room it takes: no
// extended header, unsynchronisation or footer, no frame of no data, each frame with its data
// as read and no flags but those a packed frame needs, then padding. Nothing when the tag is
// plain already, or is damaged or of ID3v2.2, which other readers take as they are.
std::optional<std::string> PlainId3v2Tag(Bytes file);

} // namespace orvo
