// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC: the frames after the metadata blocks.
#include "tool/audio/families.h"
#include "tool/audio/id3v2.h"

namespace orvo::families {

namespace {

unsigned char Crc8(const unsigned char* p, size_t n) {
    unsigned crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) & 0xFF : (crc << 1) & 0xFF;
    }
    return static_cast<unsigned char>(crc);
}

// Whether a FLAC frame header, down to its CRC-8, begins at `pos`.
bool FlacFrameAt(Bytes d, size_t pos, size_t limit) {
    if (limit < pos || limit - pos < 6)
        return false;
    const unsigned char* p = d.data() + pos;
    if (p[0] != 0xFF || (p[1] & 0xFE) != 0xF8)
        return false;
    const int blockSize = p[2] >> 4, sampleRate = p[2] & 15, channels = p[3] >> 4;
    if (blockSize == 0 || sampleRate == 15 || channels > 10 || ((p[3] >> 1) & 7) == 3 || (p[3] & 1))
        return false;
    // The frame or sample number, coded like UTF-8 in up to seven bytes.
    int ones = 0;
    while (ones < 8 && (p[4] & (0x80 >> ones)))
        ++ones;
    if (ones == 1 || ones == 8)
        return false;
    size_t n = 4 + (ones ? ones : 1);
    if (limit - pos < n + 1)
        return false;
    for (size_t i = 5; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;
    n += blockSize == 6 ? 1 : blockSize == 7 ? 2 : 0;
    n += sampleRate == 12 ? 1 : (sampleRate == 13 || sampleRate == 14) ? 2 : 0;
    return limit - pos > n && Crc8(p, n) == p[n];
}

} // namespace

// The first "fLaC" whose first block is a STREAMINFO leads, block by block, to where the frames
// must begin. A frame header there shows that no block length was damaged.
AudioRanges FindFlac(Bytes d) {
    AudioRanges audio;
    size_t limit = d.size();
    if (limit >= 128 && At(d, limit - 128, "TAG"))
        limit -= 128;
    for (size_t at = Find(d, 0, "fLaC", limit); at != kNone; at = Find(d, at + 1, "fLaC", limit)) {
        if (limit - at < 8 + 34 || (d[at + 4] & 0x7F) != 0 || Be24(d.data() + at + 5) != 34)
            continue;
        size_t pos = at + 4;
        bool last = false;
        while (!last && pos <= limit && limit - pos >= 4) {
            last = d[pos] & 0x80;
            pos += 4 + Be24(d.data() + pos + 1);
        }
        if (last && pos <= limit && (pos == limit || FlacFrameAt(d, pos, limit))) {
            audio.found = true;
            audio.ranges.emplace_back(pos, limit);
            audio.sizeFieldIntoAudio = Id3v2ClaimedEnd(d) > at;
        } else {
            audio.sizeFieldIntoAudio = true;
        }
        return audio;
    }
    return audio;
}

} // namespace orvo::families
