// SPDX-License-Identifier: GPL-3.0-or-later
// MPEG audio: the chain of frames between the tags at the start and those at the end.
#include <cstdint>
#include <cstring>

#include "tool/audio/families.h"
#include "tool/audio/id3v2.h"

namespace orvo::families {

namespace {

struct MpegFrame {
    int version; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer;
    unsigned sampleRate;
    size_t length;
};

bool ParseMpegHeader(const unsigned char* p, MpegFrame& f) {
    static const unsigned short kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const unsigned kSampleRates[3] = {44100, 48000, 32000};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    f.version = (p[1] >> 3) & 3;
    f.layer = 4 - ((p[1] >> 1) & 3);
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    // Free-format frames tell no length, so they cannot be followed.
    if (f.version == 1 || f.layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3 || (p[3] & 3) == 2)
        return false;
    f.sampleRate = kSampleRates[rateIndex] >> (f.version == 3 ? 0 : f.version == 2 ? 1 : 2);
    const unsigned bitrate = kBitrates[f.version == 3 ? 0 : 1][f.layer - 1][bitrateIndex] * 1000u;
    if (f.layer == 1)
        f.length = (12 * bitrate / f.sampleRate + padding) * 4;
    else if (f.layer == 3 && f.version != 3)
        f.length = 72 * bitrate / f.sampleRate + padding;
    else
        f.length = 144 * bitrate / f.sampleRate + padding;
    return true;
}

bool SameKind(const MpegFrame& a, const MpegFrame& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

// How many frames of one kind must follow one another before a sync counts as the audio's.
constexpr int kChainFrames = 4;

// Whether the audio's frames start at `pos`, and not a stray sync in a picture or other tag
// data: several frames of one kind follow one another, or fewer reach the end of the audio's
// area (a short file, or its last frame cut short).
bool ChainStartsAt(Bytes d, size_t pos, size_t limit, MpegFrame& kind) {
    if (limit - pos < 4 || !ParseMpegHeader(d.data() + pos, kind))
        return false;
    size_t next = pos + kind.length;
    for (int n = 1; n < kChainFrames; ++n) {
        if (next >= limit)
            return next == limit || n > 1;
        MpegFrame f;
        if (limit - next < 4 || !ParseMpegHeader(d.data() + next, f) || !SameKind(kind, f))
            return false;
        next += f.length;
    }
    return true;
}

size_t NextChain(Bytes d, size_t from, size_t limit, MpegFrame& kind) {
    while (from < limit) {
        const void* hit = std::memchr(d.data() + from, 0xFF, limit - from);
        if (!hit)
            return kNone;
        const size_t pos = size_t(static_cast<const unsigned char*>(hit) - d.data());
        if (ChainStartsAt(d, pos, limit, kind))
            return pos;
        from = pos + 1;
    }
    return kNone;
}

} // namespace

// The frames from the first chain of frames to the end of the last frame before the tags at
// the end. A damaged frame in between is part of the audio: the walk picks up again where a
// chain of frames starts once more.
AudioRanges FindMpeg(Bytes d) {
    AudioRanges audio;
    const Trailer trailer = FindTrailer(d);
    const size_t limit = trailer.limit;
    MpegFrame kind;
    const size_t begin = NextChain(d, 0, limit, kind);
    if (begin == kNone)
        return audio;
    size_t pos = begin, end = begin;
    while (pos < limit) {
        MpegFrame f;
        if (limit - pos >= 4 && ParseMpegHeader(d.data() + pos, f) && SameKind(kind, f)) {
            pos += f.length;
            end = std::min(pos, limit);
            continue;
        }
        if (At(d, pos, "APETAGEX"))
            break;
        pos = NextChain(d, pos + 1, limit, kind);
        if (pos == kNone)
            break;
    }
    audio.found = true;
    audio.ranges.emplace_back(begin, end);
    audio.sizeFieldIntoAudio =
        Id3v2ClaimedEnd(d) > begin || (trailer.ape.present && trailer.ape.start < (long long)end);
    return audio;
}

// The outer bounds of the frames without walking them: from the first chain of frames to where
// the believed tags at the end begin. Wider than the frames by whatever lies between the last
// frame and those tags; enough to tell that a change written in place misses the audio.
AudioRanges FindMpegBounds(Bytes d) {
    AudioRanges audio;
    const Trailer trailer = FindTrailer(d);
    MpegFrame kind;
    const size_t begin = NextChain(d, 0, trailer.limit, kind);
    if (begin == kNone)
        return audio;
    audio.found = true;
    audio.ranges.emplace_back(begin, trailer.limit);
    audio.sizeFieldIntoAudio =
        Id3v2ClaimedEnd(d) > begin || (trailer.ape.present && !trailer.ape.believed);
    return audio;
}

} // namespace orvo::families
