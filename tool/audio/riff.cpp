// SPDX-License-Identifier: GPL-3.0-or-later
// WAV and AIFF: the sound chunk, the chunks around it and the size of the form that holds them.
//
// TagLib walks the chunks to the end of the file and stops at the first whose size runs past
// it. A file written to a pipe (a recorder, a converter) keeps the sizes it had when it began:
// the sound chunk claims more than the file holds, or nothing. TagLib then places a new tag
// chunk in front of the sound and sizes the form to end before it, so that readers find no
// sound at all, or read the tag as samples. So the sizes of such a file are mended before
// TagLib reads it, and every new file must hold its sound chunk within its form.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "tool/audio/families.h"

namespace orvo::families {

namespace {

enum class ByteOrder { Little, Big };

struct FormKind {
    const char* container;
    std::array<const char*, 2> forms; // the second may be missing
    const char* sound;
    ByteOrder order;
};

const FormKind kWav{"RIFF", {"WAVE", nullptr}, "data", ByteOrder::Little};
const FormKind kAiff{"FORM", {"AIFF", "AIFC"}, "SSND", ByteOrder::Big};

uint32_t SizeAt(const FormKind& kind, const unsigned char* p) {
    return kind.order == ByteOrder::Big ? Be32(p) : Le32(p);
}

FilePatch SizePatch(const FormKind& kind, uint64_t offset, uint32_t size) {
    FilePatch patch{offset, {}};
    for (int i = 0; i < 4; ++i)
        patch.bytes.push_back(static_cast<unsigned char>(
            size >> (kind.order == ByteOrder::Big ? 24 - 8 * i : 8 * i)));
    return patch;
}

struct RiffChunk {
    std::array<char, 4> id;
    uint64_t at;   // of its header; the payload follows 8 bytes later
    uint32_t size; // as its header claims
    bool whole;    // the payload lies within the walk's limit
    uint64_t payload() const { return at + 8; }
    bool is(const char* name) const { return std::memcmp(id.data(), name, 4) == 0; }
};

struct FormWalk {
    bool form = false;
    uint64_t formEnd = 0; // where the form's size field ends the form
    std::vector<RiffChunk> chunks;
    uint64_t stop = 0;     // where the walk ended: the limit, or where a chunk ran past it
    bool streamed = false; // chunks[streamedAt] is a sound chunk written as a stream,
    size_t streamedAt = 0; // whose sound runs up to soundEnd; only tag chunks follow it
    uint64_t soundEnd = 0;
};

// The header of a file of `kind`, and where its size ends the form.
bool ReadForm(const FormKind& kind, uint64_t size, const ReadAt& read, FormWalk& walk) {
    unsigned char head[12];
    if (size < 12 || !read(0, head, 12) || std::memcmp(head, kind.container, 4) != 0 ||
        std::none_of(kind.forms.begin(), kind.forms.end(),
                     [&head](const char* f) { return f && std::memcmp(head + 8, f, 4) == 0; }))
        return false;
    walk.form = true;
    walk.formEnd = 8 + uint64_t(SizeAt(kind, head + 4));
    return true;
}

// The chunks from the form's header up to `limit`, as TagLib finds them, the last one not
// whole when its size runs past the limit. A pad byte after an odd payload is skipped.
void WalkChunks(const FormKind& kind, uint64_t limit, const ReadAt& read, FormWalk& walk) {
    uint64_t pos = 12;
    while (limit >= pos && limit - pos >= 8) {
        unsigned char head[8];
        if (!read(pos, head, 8))
            break;
        RiffChunk chunk{{char(head[0]), char(head[1]), char(head[2]), char(head[3])},
                        pos,
                        SizeAt(kind, head + 4),
                        true};
        chunk.whole = chunk.size <= limit - chunk.payload();
        walk.chunks.push_back(chunk);
        if (!chunk.whole) {
            pos = limit;
            break;
        }
        pos = std::min(limit, chunk.payload() + chunk.size + (chunk.size & 1));
    }
    walk.stop = std::min(pos, limit);
}

// Within the form's size only, as a strict reader walks it.
FormWalk WalkForm(const FormKind& kind, uint64_t size, const ReadAt& read) {
    FormWalk walk;
    if (ReadForm(kind, size, read, walk) && walk.formEnd <= size)
        WalkChunks(kind, walk.formEnd, read, walk);
    return walk;
}

// Whether the bytes from `from` to the end of the file are whole chunks, one after the other,
// with names of printable characters as every chunk has.
bool ChunksToTheEnd(const FormKind& kind, uint64_t from, uint64_t size, const ReadAt& read) {
    while (from < size) {
        unsigned char head[8];
        if (size - from < 8 || !read(from, head, 8) ||
            std::any_of(head, head + 4, [](unsigned char c) { return c < 0x20 || c > 0x7E; }))
            return false;
        const uint32_t length = SizeAt(kind, head + 4);
        if (length > size - from - 8)
            return false;
        from += 8 + uint64_t(length) + (length & 1);
    }
    return true;
}

// Whether `sound` was written as a stream: its size runs past the end of the file, or it claims
// nothing while what follows it is no chain of chunks. Its sound then runs to the end.
bool Streamed(const RiffChunk& sound, uint64_t size, const FormKind& kind, const ReadAt& read) {
    return !sound.whole || (sound.size == 0 && sound.payload() < size &&
                            !ChunksToTheEnd(kind, sound.payload(), size, read));
}

bool IsTagId(const FormKind& kind, const unsigned char* id) {
    return !std::memcmp(id, "ID3 ", 4) || !std::memcmp(id, "id3 ", 4) ||
           (&kind == &kWav && !std::memcmp(id, "LIST", 4));
}

// Tag chunks that a tagger appended to a file written as a stream without mending its sizes,
// found from the end of the file: each is proven by its size, which ends it exactly where the
// next begins or the file ends. Sound bytes that happen to look so are far too unlikely. Returns
// where the sound ends, before them; adds them to `chunks` in file order.
uint64_t SoundEndBeforeTags(const FormKind& kind, uint64_t payload, uint64_t size,
                            const ReadAt& read, std::vector<RiffChunk>& chunks) {
    constexpr uint64_t kWindow = 1 << 18;
    const uint64_t from = std::max(payload, size > kWindow ? size - kWindow : 0);
    std::vector<unsigned char> tail(size_t(size - from));
    if (tail.size() < 8 || !read(from, tail.data(), tail.size()))
        return size;
    std::vector<RiffChunk> found;
    uint64_t end = size;
    for (uint64_t at = end - 7; at-- > from;) { // from end - 8 down to `from`
        const unsigned char* h = tail.data() + (at - from);
        const uint64_t length = SizeAt(kind, h + 4);
        if (!IsTagId(kind, h) ||
            (at + 8 + length != end && !(at + 9 + length == end && (length & 1))))
            continue;
        found.push_back(
            {{char(h[0]), char(h[1]), char(h[2]), char(h[3])}, at, uint32_t(length), true});
        end = at;
        if (end - from < 8)
            break;
        at = end - 7;
    }
    chunks.insert(chunks.end(), found.rbegin(), found.rend());
    return end;
}

// The chunks of the whole file as TagLib walks them. Behind a sound chunk written as a stream
// lies sound, not chunks, up to any tag chunks proven at the end: the walk ends with them.
FormWalk WalkFile(const FormKind& kind, uint64_t size, const ReadAt& read) {
    FormWalk walk;
    if (!ReadForm(kind, size, read, walk))
        return walk;
    WalkChunks(kind, size, read, walk);
    for (size_t i = 0; i < walk.chunks.size(); ++i)
        if (walk.chunks[i].is(kind.sound) && Streamed(walk.chunks[i], size, kind, read)) {
            walk.chunks.resize(i + 1);
            walk.streamed = true;
            walk.streamedAt = i;
            walk.soundEnd =
                SoundEndBeforeTags(kind, walk.chunks[i].payload(), size, read, walk.chunks);
            walk.stop = size;
            break;
        }
    return walk;
}

// The chunks that TagLib writes, rewrites or removes with the tags.
bool IsTagChunk(const FormKind& kind, const RiffChunk& chunk, const ReadAt& read) {
    if (chunk.is("ID3 ") || chunk.is("id3 "))
        return true;
    unsigned char type[4];
    return &kind == &kWav && chunk.is("LIST") && chunk.whole && chunk.size >= 4 &&
           read(chunk.payload(), type, 4) && std::memcmp(type, "INFO", 4) == 0;
}

// Whether `n` bytes at `x` of one file are those at `y` of the other.
bool SameBytes(const ReadAt& one, uint64_t x, const ReadAt& other, uint64_t y, uint64_t n) {
    std::vector<unsigned char> a(size_t(std::min<uint64_t>(n, 1 << 16))), b(a.size());
    for (uint64_t done = 0; done < n;) {
        const size_t step = size_t(std::min<uint64_t>(n - done, a.size()));
        if (!one(x + done, a.data(), step) || !other(y + done, b.data(), step) ||
            std::memcmp(a.data(), b.data(), step) != 0)
            return false;
        done += step;
    }
    return true;
}

// Whether the new form holds the sound chunk whole, and every chunk of the old file but the
// tags (and the sound, compared on its own), in order and byte for byte.
bool FormHolds(const FormKind& kind, Bytes before, uint64_t afterSize, const ReadAt& after) {
    const ReadAt old = ReaderOf(before);
    const FormWalk was = WalkFile(kind, before.size(), old);
    const FormWalk now = WalkForm(kind, afterSize, after);
    if (!now.form)
        return false;
    const auto kept = [&kind](const FormWalk& walk, const ReadAt& read) {
        std::vector<RiffChunk> chunks;
        for (const RiffChunk& c : walk.chunks)
            if (!c.is(kind.sound) && !IsTagChunk(kind, c, read))
                chunks.push_back(c);
        return chunks;
    };
    const bool hadSound = std::any_of(was.chunks.begin(), was.chunks.end(),
                                      [&kind](const RiffChunk& c) { return c.is(kind.sound); });
    const bool holdsSound =
        std::any_of(now.chunks.begin(), now.chunks.end(),
                    [&kind](const RiffChunk& c) { return c.is(kind.sound) && c.whole; });
    if (hadSound != holdsSound || std::any_of(now.chunks.begin(), now.chunks.end(),
                                              [](const RiffChunk& c) { return !c.whole; }))
        return false;
    const std::vector<RiffChunk> a = kept(was, old), b = kept(now, after);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].size != b[i].size || !a[i].whole ||
            !SameBytes(old, a[i].payload(), after, b[i].payload(), a[i].size))
            return false;
    return true;
}

// The payloads of the sound chunks, as TagLib reads them: to the end of the file where the
// size runs past it. An AIFF file without a sound chunk holds no sound to keep: its chunks,
// walked to the end of the file, show that none hides behind a damaged size.
AudioRanges FindSound(const FormKind& kind, Bytes d) {
    AudioRanges audio;
    const FormWalk walk = WalkFile(kind, d.size(), ReaderOf(d));
    for (size_t i = 0; i < walk.chunks.size(); ++i) {
        const RiffChunk& c = walk.chunks[i];
        if (c.is(kind.sound))
            audio.ranges.emplace_back(c.payload(), walk.streamed && i == walk.streamedAt
                                                       ? walk.soundEnd
                                                       : c.payload() + c.size);
    }
    const bool clean = walk.form && !walk.streamed && walk.stop == d.size() &&
                       std::all_of(walk.chunks.begin(), walk.chunks.end(),
                                   [](const RiffChunk& c) { return c.whole; });
    audio.found = !audio.ranges.empty() || (&kind == &kAiff && clean && !walk.chunks.empty());
    return audio;
}

const FormKind* KindOf(AudioLayout layout) {
    return layout == AudioLayout::Wav ? &kWav : layout == AudioLayout::Aiff ? &kAiff : nullptr;
}

} // namespace

AudioRanges FindWav(Bytes d) {
    return FindSound(kWav, d);
}

AudioRanges FindAiff(Bytes d) {
    return FindSound(kAiff, d);
}

AudioVerdict CheckForm(AudioLayout layout, Bytes before, uint64_t afterSize, const ReadAt& after) {
    const FormKind* kind = KindOf(layout);
    if (!kind || FormHolds(*kind, before, afterSize, after))
        return AudioVerdict::Intact;
    return WalkFile(*kind, before.size(), ReaderOf(before)).streamed
               ? AudioVerdict::Streamed
               : AudioVerdict::ContainerBroken;
}

std::vector<FilePatch> MendStreamedForm(uint64_t size, const ReadAt& read) {
    for (const FormKind* kind : {&kWav, &kAiff}) {
        const FormWalk walk = WalkFile(*kind, size, read);
        if (!walk.streamed)
            continue;
        const RiffChunk* sound = &walk.chunks[walk.streamedAt];
        const uint64_t length = walk.soundEnd - sound->payload();
        if (length > UINT32_MAX || size - 8 > UINT32_MAX)
            return {};
        return {SizePatch(*kind, 4, uint32_t(size - 8)),
                SizePatch(*kind, sound->at + 4, uint32_t(length))};
    }
    return {};
}

bool SoundMended(AudioLayout layout, Bytes before, uint64_t afterSize, const ReadAt& after) {
    const FormKind* kind = KindOf(layout);
    if (!kind)
        return false;
    if (!WalkFile(*kind, before.size(), ReaderOf(before)).streamed)
        return false;
    const FormWalk now = WalkForm(*kind, afterSize, after);
    return std::any_of(now.chunks.begin(), now.chunks.end(),
                       [kind](const RiffChunk& c) { return c.is(kind->sound) && c.whole; });
}

} // namespace orvo::families
