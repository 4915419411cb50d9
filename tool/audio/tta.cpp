// SPDX-License-Identifier: GPL-3.0-or-later
// TrueAudio: an ID3v2 tag, the stream (a header, a seek table, the frames), an ID3v1 tag.
#include <cstdint>

#include "tool/audio/families.h"
#include "tool/audio/id3v2.h"
#include "tool/base/checksums.h"

namespace orvo::families {

namespace {

constexpr size_t kHeader = 22; // "TTA1", format, channels, bits, rate, samples, checksum

// The CRC-32 of the header or the seek table: the one orvo's own files carry.
uint32_t TtaCrc(const unsigned char* p, size_t n) {
    return Crc32(0, reinterpret_cast<const char*>(p), n);
}

// Where the frames of the stream at `at` end, as its header and seek table tell, both under
// their checksums; kNone where they do not hold.
size_t TtaStreamEnd(Bytes d, size_t at) {
    const unsigned char* h = d.data() + at;
    if (d.size() - at < kHeader || TtaCrc(h, kHeader - 4) != Le32(h + kHeader - 4))
        return kNone;
    const uint64_t rate = Le32(h + 10), samples = Le32(h + 14);
    const uint64_t frameSamples = rate * 256 / 245;
    if (frameSamples == 0)
        return kNone;
    const uint64_t frames = samples / frameSamples + (samples % frameSamples ? 1 : 0);
    const size_t table = at + kHeader;
    if ((d.size() - table) / 4 < frames + 1)
        return kNone;
    const size_t tableBytes = size_t(frames) * 4;
    if (TtaCrc(d.data() + table, tableBytes) != Le32(d.data() + table + tableBytes))
        return kNone;
    uint64_t end = table + tableBytes + 4;
    for (size_t i = 0; i < frames; ++i)
        end += Le32(d.data() + table + 4 * i);
    return end <= d.size() ? size_t(end) : kNone;
}

} // namespace

// The stream from its header to the ID3v1 tag at the end. The header's and seek table's
// checksums tell the stream from the same letters in a tag in front of it, and the seek table
// where its frames end: an "ID3v1 tag" before that end is audio.
AudioRanges FindTta(Bytes d) {
    AudioRanges audio;
    size_t start = Find(d, 0, "TTA1");
    size_t end = kNone;
    while (start != kNone && (end = TtaStreamEnd(d, start)) == kNone)
        start = Find(d, start + 1, "TTA1");
    if (start == kNone)
        return audio;
    size_t limit = d.size();
    if (limit >= 128 && At(d, limit - 128, "TAG"))
        limit -= 128;
    audio.sizeFieldIntoAudio = Id3v2ClaimedEnd(d) > start || end > limit;
    if (end > limit)
        return audio;
    audio.found = true;
    audio.ranges.emplace_back(start, limit);
    return audio;
}

} // namespace orvo::families
