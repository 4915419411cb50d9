// SPDX-License-Identifier: GPL-3.0-or-later
// ASF (WMA): the Header Object, which TagLib rewrites whole, then the Data Object with the
// packets and the indexes, which it never touches.
#include <cstdint>
#include <cstring>

#include "tool/audio/families.h"

namespace orvo::families {

namespace {

constexpr char kHeaderGuid[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
constexpr char kDataGuid[] = "\x36\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
constexpr size_t kObjectHeader = 24; // a GUID and a 64-bit size

// Whether the objects inside the Header Object, as many as it counts, fill it exactly.
bool HeaderObjectsFill(Bytes d, uint64_t headerSize) {
    const uint32_t count = Le32(d.data() + 24);
    uint64_t pos = 30;
    for (uint32_t i = 0; i < count; ++i) {
        if (headerSize - pos < kObjectHeader)
            return false;
        const uint64_t size = Le64(d.data() + pos + 16);
        if (size < kObjectHeader || size > headerSize - pos)
            return false;
        pos += size;
    }
    return pos == headerSize;
}

} // namespace

// Everything after the Header Object. TagLib replaces the Header Object by the size it claims;
// its objects must fill that size and the Data Object must begin where it ends.
AudioRanges FindAsf(Bytes d) {
    AudioRanges audio;
    if (d.size() < 30 || !At(d, 0, kHeaderGuid, 16))
        return audio;
    const uint64_t headerSize = Le64(d.data() + 16);
    if (headerSize < 30 || headerSize > d.size() || !HeaderObjectsFill(d, headerSize) ||
        d.size() - headerSize < 50 || !At(d, size_t(headerSize), kDataGuid, 16)) {
        audio.sizeFieldIntoAudio = ::memmem(d.data() + 30, d.size() - 30, kDataGuid, 16) != nullptr;
        return audio;
    }
    audio.found = true;
    audio.ranges.emplace_back(size_t(headerSize), d.size());
    return audio;
}

} // namespace orvo::families
