// SPDX-License-Identifier: GPL-3.0-or-later
// Musepack, WavPack and Monkey's Audio: the stream up to the APE and ID3v1 tags at the end, and
// whether those tags can be believed.
#include <cstdint>

#include "tool/audio/families.h"
#include "tool/audio/id3v2.h"

namespace orvo::families {

namespace {

// The APE tag whose footer ends at `end`. Its size field is believed only when the items (as
// many as the footer counts) fill exactly the region it claims, and a header, if the footer
// announces one, stands at the start of that region and agrees.
ApeTag FindApeTag(Bytes d, size_t end) {
    ApeTag tag;
    if (end < 32 || !At(d, end - 32, "APETAGEX"))
        return tag;
    const unsigned char* footer = d.data() + end - 32;
    const uint32_t size = Le32(footer + 12), count = Le32(footer + 16), flags = Le32(footer + 20);
    const bool header = flags & 0x80000000u;
    tag.present = true;
    tag.start = static_cast<long long>(end) - size - (header ? 32 : 0);
    if (size < 32 || (flags & 0x20000000u) || tag.start < 0)
        return tag;
    const size_t itemsEnd = end - 32;
    size_t pos = end - size;
    for (uint32_t i = 0; i < count; ++i) {
        if (itemsEnd - pos < 10) // sizes, flags, a key of one character and its NUL
            return tag;
        const uint32_t valueSize = Le32(d.data() + pos);
        const size_t key = pos + 8;
        size_t k = key;
        while (k < itemsEnd && d[k] >= 0x20 && d[k] <= 0x7E && k - key < 255)
            ++k;
        if (k == key || k == itemsEnd || d[k] != 0 || itemsEnd - (k + 1) < valueSize)
            return tag;
        pos = k + 1 + valueSize;
    }
    if (pos != itemsEnd)
        return tag;
    if (header) {
        const size_t at = size_t(tag.start);
        if (!At(d, at, "APETAGEX") || Le32(d.data() + at + 12) != size ||
            Le32(d.data() + at + 16) != count || !(Le32(d.data() + at + 20) & 0x20000000u))
            return tag;
    }
    tag.believed = true;
    return tag;
}

template <typename Valid> size_t FindSignature(Bytes d, const char* signature, Valid valid) {
    for (size_t at = Find(d, 0, signature); at != kNone; at = Find(d, at + 1, signature))
        if (valid(at))
            return at;
    return kNone;
}

// Where the stream begins: its signature, checked so that the same letters in a tag in front
// of it do not count.
size_t StreamStart(AudioLayout layout, Bytes d) {
    switch (layout) {
    case AudioLayout::WavPack:
        return FindSignature(d, "wvpk", [d](size_t at) {
            return d.size() - at >= 32 && Le32(d.data() + at + 4) >= 24 &&
                   Le16(d.data() + at + 8) >= 0x402 && Le16(d.data() + at + 8) <= 0x410;
        });
    case AudioLayout::Musepack:
        return FindSignature(d, "MP", [d](size_t at) {
            return At(d, at, "MPCKSH") ||
                   (At(d, at, "MP+") && d.size() - at > 3 && (d[at + 3] & 0x0F) == 7);
        });
    case AudioLayout::MonkeysAudio:
        return FindSignature(d, "MAC ", [d](size_t at) {
            return d.size() - at >= 6 && Le16(d.data() + at + 4) >= 1000 &&
                   Le16(d.data() + at + 4) < 10000;
        });
    default:
        return kNone;
    }
}

size_t WavPackEnd(Bytes d, size_t pos) {
    const size_t start = pos;
    while (d.size() - pos >= 32 && At(d, pos, "wvpk")) {
        const uint32_t size = Le32(d.data() + pos + 4);
        if (size < 24 || d.size() - pos - 8 < size)
            break;
        pos += 8 + size;
    }
    return pos == start ? kNone : pos;
}

// Musepack SV8 is a chain of packets (two letters, a size) closed by the packet "SE".
size_t MusepackEnd(Bytes d, size_t pos) {
    if (!At(d, pos, "MPCK"))
        return kNone;
    pos += 4;
    while (d.size() - pos >= 3) {
        if (d[pos] < 'A' || d[pos] > 'Z' || d[pos + 1] < 'A' || d[pos + 1] > 'Z')
            return kNone;
        uint64_t size = 0;
        size_t p = pos + 2;
        do {
            if (p == d.size() || p - pos > 10)
                return kNone;
            size = size << 7 | (d[p] & 0x7F);
        } while (d[p++] & 0x80);
        if (size < p - pos || size > d.size() - pos)
            return kNone;
        const bool endOfStream = d[pos] == 'S' && d[pos + 1] == 'E';
        pos += size;
        if (endOfStream)
            return pos;
    }
    return kNone;
}

// From version 3.98 on, the descriptor gives the length of every part of the file.
size_t MonkeysAudioEnd(Bytes d, size_t pos) {
    if (d.size() - pos < 52 || Le16(d.data() + pos + 4) < 3980)
        return kNone;
    const unsigned char* p = d.data() + pos;
    const uint64_t total = uint64_t(Le32(p + 8)) + Le32(p + 12) + Le32(p + 16) + Le32(p + 20) +
                           (uint64_t(Le32(p + 28)) << 32 | Le32(p + 24)) + Le32(p + 32);
    return total <= d.size() - pos ? pos + size_t(total) : kNone;
}

// The stream's own structure, where it tells its end; kNone where it does not.
size_t StreamEnd(AudioLayout layout, Bytes d, size_t start) {
    switch (layout) {
    case AudioLayout::WavPack:
        return WavPackEnd(d, start);
    case AudioLayout::Musepack:
        return MusepackEnd(d, start);
    case AudioLayout::MonkeysAudio:
        return MonkeysAudioEnd(d, start);
    default:
        return kNone;
    }
}

} // namespace

Trailer FindTrailer(Bytes d) {
    Trailer t{d.size(), {}};
    if (t.limit >= 128 && At(d, t.limit - 128, "TAG"))
        t.limit -= 128;
    t.ape = FindApeTag(d, t.limit);
    if (t.ape.believed)
        t.limit = size_t(t.ape.start);
    // Some taggers write the ID3v1 tag before the APE tag.
    if (t.ape.believed && t.limit >= 128 && At(d, t.limit - 128, "TAG"))
        t.limit -= 128;
    return t;
}

// The audio runs from the stream's signature to the believed tags at the end. Where the APE
// tag cannot be believed, only the stream's own structure can tell where the audio ends; a
// stream that tells nothing (Musepack SV7, older Monkey's Audio) cannot be checked then.
AudioRanges FindApeTagged(AudioLayout layout, Bytes d) {
    AudioRanges audio;
    const size_t start = StreamStart(layout, d);
    if (start == kNone)
        return audio;
    const Trailer trailer = FindTrailer(d);
    const bool id3v2IntoAudio = Id3v2ClaimedEnd(d) > start;
    size_t end = trailer.limit;
    if (trailer.ape.present && !trailer.ape.believed) {
        end = StreamEnd(layout, d, start);
        if (end == kNone || end > trailer.limit - 32) {
            audio.sizeFieldIntoAudio = true;
            return audio;
        }
    }
    if (end < start) {
        audio.sizeFieldIntoAudio = true;
        return audio;
    }
    audio.found = true;
    audio.ranges.emplace_back(start, end);
    audio.sizeFieldIntoAudio =
        id3v2IntoAudio || (trailer.ape.present && trailer.ape.start < (long long)end);
    return audio;
}

} // namespace orvo::families
