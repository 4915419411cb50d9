// SPDX-License-Identifier: GPL-3.0-or-later
// Within tool/audio/: the finder of each family of formats, one file each, and what they share.
// Each finds the audio from its own structure and trusts no tag's size field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "tool/audio/guard.h"
#include "tool/base/bytes.h"

namespace orvo::families {

inline constexpr size_t kNone = size_t(-1);

// Whether the `n` bytes of `text` stand at `pos`.
inline bool At(Bytes d, size_t pos, const char* text, size_t n) {
    return pos <= d.size() && d.size() - pos >= n && std::memcmp(d.data() + pos, text, n) == 0;
}
inline bool At(Bytes d, size_t pos, const char* text) {
    return At(d, pos, text, std::strlen(text));
}

// The first place in [from, until) where `text` begins, or kNone.
inline size_t Find(Bytes d, size_t from, const char* text, size_t until = kNone) {
    const size_t n = std::strlen(text);
    until = std::min(until, d.size());
    if (from >= until || until - from < n)
        return kNone;
    const void* hit = ::memmem(d.data() + from, until - from, text, n);
    return hit ? size_t(static_cast<const unsigned char*>(hit) - d.data()) : kNone;
}

// The audio as a list of byte runs; two lists are the same audio when their runs, laid end to
// end, hold the same bytes, however they are split (guard.cpp).
using Pieces = std::vector<Bytes>;
bool SamePieces(const Pieces& x, const Pieces& y);

// ---- The tags at the end of a file (apetagged.cpp) ----

struct ApeTag {
    bool present = false;
    bool believed = false;
    long long start = 0; // where the footer's size places the tag; may lie before the file
};

// An ID3v1 tag, and before it an APE tag. `limit` is where the believed tags begin; a tag that
// cannot be believed leaves it at the end of its footer.
struct Trailer {
    size_t limit;
    ApeTag ape;
};

Trailer FindTrailer(Bytes d);

// ---- The finders ----

// mpeg.cpp: the chain of frames; its bounds without walking it.
AudioRanges FindMpeg(Bytes d);
AudioRanges FindMpegBounds(Bytes d);
// flac.cpp: the frames after the metadata blocks.
AudioRanges FindFlac(Bytes d);
// apetagged.cpp: Musepack, WavPack and Monkey's Audio, the stream up to the tags at the end.
AudioRanges FindApeTagged(AudioLayout layout, Bytes d);
// boxes.cpp: the payloads of MP4 mdat atoms.
AudioRanges FindMp4(Bytes d);
// riff.cpp: the payloads of the WAV data chunk and the AIFF SSND chunk; the chunks around them.
AudioRanges FindWav(Bytes d);
AudioRanges FindAiff(Bytes d);
AudioVerdict CheckForm(AudioLayout layout, Bytes before, uint64_t afterSize, const ReadAt& after);
std::vector<FilePatch> MendStreamedForm(uint64_t size, const ReadAt& read);
bool SoundMended(AudioLayout layout, Bytes before, uint64_t afterSize, const ReadAt& after);
// asf.cpp, tta.cpp, modules.cpp.
AudioRanges FindAsf(Bytes d);
AudioRanges FindTta(Bytes d);
AudioRanges FindModule(Bytes d);
std::optional<std::vector<ModuleField>> ModuleFields(uint64_t size, const ReadAt& read);
// ogg.cpp: the packets of each logical stream, compared but for the comment header; the chain
// of Ogg FLAC metadata blocks.
AudioVerdict CompareOgg(Bytes before, Bytes after);
std::optional<uint64_t> OggAudioStart(Bytes d);
AudioVerdict CompareOggHeads(Bytes before, Bytes after);
std::optional<uint64_t> OggHeadersEnd(Bytes d);
uint32_t OggPageShift(Bytes oldHead, Bytes newHead);
std::vector<FilePatch> FollowOggHead(Bytes oldHead, Bytes newHead, Bytes audio);
std::vector<FilePatch> MendOggFlacChain(uint64_t size, const ReadAt& read);

} // namespace orvo::families
