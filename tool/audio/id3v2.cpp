// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/audio/id3v2.h"

#include <cstring>

namespace orvo {

std::optional<Id3v2Header> ReadId3v2Header(Bytes file) {
    if (file.size() < 10 || std::memcmp(file.data(), "ID3", 3) != 0)
        return std::nullopt;
    Id3v2Header header;
    header.version = file[3];
    header.flags = file[5];
    header.size = Synchsafe28(file.data() + 6);
    return header;
}

size_t Id3v2ClaimedEnd(Bytes file) {
    const std::optional<Id3v2Header> header = ReadId3v2Header(file);
    if (!header)
        return 0;
    return 10 + header->size.value_or(0) + (header->hasFooter() ? 10 : 0);
}

} // namespace orvo
