// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/audio/guard.h"

#include <algorithm>
#include <cstring>

#include "tool/audio/families.h"

namespace orvo {

namespace families {

// Walks both lists at once, each with an index to its current piece and an offset into it, and
// compares the longest run both pieces still hold. For example, x = {"ab","cd"} and y =
// {"abc","d"} compare "ab", then "c", then "d". Empty pieces are skipped, so the splitting never
// matters.
bool SamePieces(const Pieces& x, const Pieces& y) {
    size_t i = 0, j = 0, oi = 0, oj = 0;
    for (;;) {
        while (i < x.size() && oi == x[i].size())
            ++i, oi = 0;
        while (j < y.size() && oj == y[j].size())
            ++j, oj = 0;
        // The lists are equal only if both run out together; if one ends first, the other holds
        // extra bytes.
        if (i == x.size() || j == y.size())
            return i == x.size() && j == y.size();
        // The run is bounded by whichever piece has fewer bytes left, so memcmp never reads past
        // either view.
        const size_t n = std::min(x[i].size() - oi, y[j].size() - oj);
        if (std::memcmp(x[i].data() + oi, y[j].data() + oj, n) != 0)
            return false;
        oi += n;
        oj += n;
    }
}

} // namespace families

namespace {

// Each range [begin, end) becomes a view into `d`, so the bytes are not copied; this holds only
// while `d` lives and the ranges lie within it.
families::Pieces PiecesOf(Bytes d, const AudioRanges& audio) {
    families::Pieces pieces;
    for (const auto& [begin, end] : audio.ranges)
        pieces.emplace_back(d.data() + begin, end - begin);
    return pieces;
}

} // namespace

ReadAt ReaderOf(Bytes bytes) {
    return [bytes](uint64_t offset, unsigned char* out, size_t n) {
        // Testing `offset > size` first keeps `size - offset` from wrapping, so any read that
        // would run past the end returns false and writes nothing to `out`.
        if (offset > bytes.size() || bytes.size() - offset < n)
            return false;
        std::memcpy(out, bytes.data() + offset, n);
        return true;
    };
}

// Ogg and Unknown fall through to an empty AudioRanges, with found and sizeFieldIntoAudio both
// false.
AudioRanges FindAudio(AudioLayout layout, Bytes file) {
    switch (layout) {
    case AudioLayout::Mpeg:
        return families::FindMpeg(file);
    case AudioLayout::Flac:
        return families::FindFlac(file);
    case AudioLayout::Musepack:
    case AudioLayout::WavPack:
    case AudioLayout::MonkeysAudio:
        return families::FindApeTagged(layout, file);
    case AudioLayout::Mp4:
        return families::FindMp4(file);
    case AudioLayout::Wav:
        return families::FindWav(file);
    case AudioLayout::Aiff:
        return families::FindAiff(file);
    case AudioLayout::Asf:
        return families::FindAsf(file);
    case AudioLayout::TrueAudio:
        return families::FindTta(file);
    case AudioLayout::Module:
        return families::FindModule(file);
    case AudioLayout::Ogg:
    case AudioLayout::Unknown:
        break;
    }
    return {};
}

AudioRanges FindAudioBounds(AudioLayout layout, Bytes file) {
    // MPEG alone has a finder that reads bounds without walking frames; every other layout already
    // finds its audio that way.
    return layout == AudioLayout::Mpeg ? families::FindMpegBounds(file) : FindAudio(layout, file);
}

AudioVerdict CompareAudio(AudioLayout layout, Bytes before, Bytes after) {
    if (layout == AudioLayout::Unknown)
        return AudioVerdict::NotChecked;
    if (layout == AudioLayout::Ogg)
        return families::CompareOgg(before, after);
    // The old file is searched first: without audio there, nothing can be compared. Its
    // sizeFieldIntoAudio flag tells a damaged tag size from a file that simply holds no audio.
    const AudioRanges old = FindAudio(layout, before);
    if (!old.found)
        return old.sizeFieldIntoAudio ? AudioVerdict::SizeField : AudioVerdict::NotFound;
    const AudioRanges now = FindAudio(layout, after);
    // The audio's bytes laid end to end must match, so the new file may move or re-split the runs
    // (MP4 mdat atoms, say). Even then, the container check has the last word.
    if (now.found && families::SamePieces(PiecesOf(before, old), PiecesOf(after, now)))
        return CheckContainer(layout, before, after.size(), ReaderOf(after));
    // Only the old file's flag is consulted; a tag size field into the audio there explains the
    // difference better than a plain change.
    return old.sizeFieldIntoAudio ? AudioVerdict::SizeField : AudioVerdict::Changed;
}

AudioVerdict CheckContainer(AudioLayout layout, Bytes before, uint64_t afterSize,
                            const ReadAt& after) {
    // The afterSize and reader are passed on so the new file's chunks can be checked without
    // reading it whole.
    return families::CheckForm(layout, before, afterSize, after);
}

std::vector<FilePatch> MendStreamedSizes(uint64_t size, const ReadAt& read) {
    return families::MendStreamedForm(size, read);
}

std::optional<uint64_t> OggAudioStart(Bytes before) {
    return families::OggAudioStart(before);
}

AudioVerdict CompareOggHeads(Bytes beforeHead, Bytes afterHead) {
    return families::CompareOggHeads(beforeHead, afterHead);
}

std::optional<uint64_t> OggHeadersEnd(Bytes file) {
    return families::OggHeadersEnd(file);
}

std::vector<FilePatch> FollowOggHead(Bytes oldHead, Bytes newHead, Bytes rest) {
    return families::FollowOggHead(oldHead, newHead, rest);
}

uint32_t OggPageShift(Bytes oldHead, Bytes newHead) {
    return families::OggPageShift(oldHead, newHead);
}

std::vector<FilePatch> MendOggFlacChain(uint64_t size, const ReadAt& read) {
    return families::MendOggFlacChain(size, read);
}

std::optional<std::vector<ModuleField>> FindModuleFields(uint64_t size, const ReadAt& read) {
    return families::ModuleFields(size, read);
}

bool SoundSizeMended(AudioLayout layout, Bytes before, uint64_t afterSize, const ReadAt& after) {
    return families::SoundMended(layout, before, afterSize, after);
}

// Each verdict maps to a fixed string literal that the caller may keep; Intact gives the empty
// string.
const char* RefusalReason(AudioVerdict verdict) {
    switch (verdict) {
    case AudioVerdict::Intact:
        return "";
    case AudioVerdict::SizeField:
        return "the tag's size field points into the audio; not written";
    case AudioVerdict::Changed:
        return "the audio would change; not written";
    case AudioVerdict::NotFound:
        return "orvo cannot find the audio of this file to check that it stays intact; "
               "not written";
    case AudioVerdict::NotChecked:
        return "orvo cannot check that the audio of this format stays intact; not written";
    case AudioVerdict::ContainerBroken:
        return "the new file's chunk sizes would not hold its sound chunk or every chunk it had; "
               "not written";
    case AudioVerdict::Multiplexed:
        return "the Ogg file carries several streams at once, and TagLib would write the comment "
               "into another stream's packets; not written";
    case AudioVerdict::Streamed:
        return "the sound chunk runs to the end of the file, as a file written as a stream "
               "leaves it, and orvo could not mend its size; not written";
    }
    // Reached only by a value outside the enumerators listed above.
    return "";
}

} // namespace orvo
