#include "tool/audio/guard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace orvo {

namespace {

constexpr size_t kNone = size_t(-1);

bool At(Bytes d, size_t pos, const char* text, size_t n) {
    return pos <= d.size() && d.size() - pos >= n && std::memcmp(d.data() + pos, text, n) == 0;
}
bool At(Bytes d, size_t pos, const char* text) {
    return At(d, pos, text, std::strlen(text));
}

// The first place in [from, until) where `text` begins, or kNone.
size_t Find(Bytes d, size_t from, const char* text, size_t until = kNone) {
    const size_t n = std::strlen(text);
    until = std::min(until, d.size());
    if (from >= until || until - from < n)
        return kNone;
    const void* hit = ::memmem(d.data() + from, until - from, text, n);
    return hit ? size_t(static_cast<const unsigned char*>(hit) - d.data()) : kNone;
}

// The audio as a list of byte runs; two lists are the same audio when their runs, laid end to
// end, hold the same bytes, however they are split.
using Pieces = std::vector<Bytes>;

bool SamePieces(const Pieces& x, const Pieces& y) {
    size_t i = 0, j = 0, oi = 0, oj = 0;
    for (;;) {
        while (i < x.size() && oi == x[i].size())
            ++i, oi = 0;
        while (j < y.size() && oj == y[j].size())
            ++j, oj = 0;
        if (i == x.size() || j == y.size())
            return i == x.size() && j == y.size();
        const size_t n = std::min(x[i].size() - oi, y[j].size() - oj);
        if (std::memcmp(x[i].data() + oi, y[j].data() + oj, n) != 0)
            return false;
        oi += n;
        oj += n;
    }
}

void AddPiece(Pieces& pieces, const unsigned char* data, size_t size) {
    if (!pieces.empty() && pieces.back().data() + pieces.back().size() == data)
        pieces.back() = Bytes(pieces.back().data(), pieces.back().size() + size);
    else
        pieces.emplace_back(data, size);
}

Pieces PiecesOf(Bytes d, const AudioRanges& audio) {
    Pieces pieces;
    for (const auto& [begin, end] : audio.ranges)
        pieces.emplace_back(d.data() + begin, end - begin);
    return pieces;
}

// ---- Tags: where they claim to be, and whether that can be believed ----

struct ApeTag {
    bool present = false;
    bool believed = false;
    long long start = 0; // where the footer's size places the tag; may lie before the file
};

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

// The tags at the end of a file: an ID3v1 tag, and before it an APE tag. `limit` is where the
// believed tags begin; a tag that cannot be believed leaves it at the end of its footer.
struct Trailer {
    size_t limit;
    ApeTag ape;
};

Trailer FindTrailer(Bytes d) {
    Trailer t{d.size(), {}};
    if (t.limit >= 128 && At(d, t.limit - 128, "TAG"))
        t.limit -= 128;
    t.ape = FindApeTag(d, t.limit);
    if (t.ape.believed)
        t.limit = size_t(t.ape.start);
    return t;
}

// ---- MPEG: the chain of frames ----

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

// ---- FLAC: the frames after the metadata blocks ----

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

// ---- Musepack, WavPack, Monkey's Audio: the stream up to the tags at the end ----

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

// The audio runs from the stream's signature to the believed tags at the end. Where the APE
// tag cannot be believed, only the stream's own structure can tell where the audio ends; a
// stream that tells nothing (Musepack SV7, older Monkey's Audio) cannot be checked then.
AudioRanges FindTagged(AudioLayout layout, Bytes d) {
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

// ---- MP4, WAV, AIFF: boxes and chunks ----

// The payloads of the top-level mdat atoms. TagLib may move them and rewrite the offsets that
// point into them; their bytes stay.
AudioRanges FindMp4(Bytes d) {
    AudioRanges audio;
    size_t pos = 0;
    while (d.size() - pos >= 8) {
        uint64_t length = Be32(d.data() + pos);
        size_t header = 8;
        if (length == 1) {
            if (d.size() - pos < 16)
                break;
            length = Be64(d.data() + pos + 8);
            header = 16;
        } else if (length == 0) {
            length = d.size() - pos;
        }
        if (length < header)
            break;
        const bool whole = length <= d.size() - pos;
        const size_t end = whole ? pos + size_t(length) : d.size();
        if (At(d, pos + 4, "mdat"))
            audio.ranges.emplace_back(pos + header, end);
        if (!whole)
            break;
        pos = end;
    }
    audio.found = !audio.ranges.empty();
    return audio;
}

// The payloads of the chunks `id` in a RIFF or IFF file whose form is one of `forms`.
AudioRanges FindChunks(Bytes d, const char* container, std::initializer_list<const char*> forms,
                       const char* id, bool bigEndian) {
    AudioRanges audio;
    if (!At(d, 0, container) ||
        std::none_of(forms.begin(), forms.end(), [d](const char* f) { return At(d, 8, f); }))
        return audio;
    size_t pos = 12;
    while (d.size() - pos >= 8) {
        const uint32_t size = bigEndian ? Be32(d.data() + pos + 4) : Le32(d.data() + pos + 4);
        const size_t payload = pos + 8;
        const bool whole = size <= d.size() - payload;
        const size_t end = whole ? payload + size : d.size();
        if (At(d, pos, id, 4))
            audio.ranges.emplace_back(payload, end);
        if (!whole)
            break;
        pos = std::min(d.size(), end + (size & 1));
    }
    audio.found = !audio.ranges.empty();
    return audio;
}

// ---- Ogg: the packets of each logical stream ----

// One logical stream, read page by page. TagLib repaginates the comment header and renumbers
// the pages after it, so the pages' bytes may change; the packets (except the comment) and
// the granule positions of the pages that complete audio packets may not.
struct OggStream {
    enum class Codec { Unknown, Vorbis, Opus, Speex, Flac } codec = Codec::Unknown;
    size_t begun = 0;              // packets begun
    bool open = false;             // a packet is under way
    bool skipping = false;         // the packet under way is the comment header
    bool audio = false;            // the packet under way carries audio
    size_t headers = 0;            // Vorbis, Opus, Speex: the header packets before the audio
    bool flacHeaders = false;      // Ogg FLAC: metadata packets still to come
    uint64_t length = 0;           // of the packet under way
    Pieces bytes;                  // of the compared packets, end to end
    std::vector<uint64_t> lengths; // of the compared packets
    std::vector<std::pair<size_t, uint64_t>> granules; // (compared packets so far, granule)
    std::vector<unsigned char> commentFlags;           // Ogg FLAC: "last block" of the comment
};

// Decides at a packet's first segment what the packet is.
void BeginPacket(OggStream& s, const unsigned char* p, size_t n) {
    using Codec = OggStream::Codec;
    const size_t index = s.begun++;
    s.open = true;
    s.length = 0;
    s.skipping = false;
    const auto starts = [p, n](const char* text, size_t size) {
        return n >= size && std::memcmp(p, text, size) == 0;
    };
    if (index == 0) {
        s.audio = false;
        if (starts("\x01vorbis", 7)) {
            s.codec = Codec::Vorbis;
            s.headers = 3;
        } else if (starts("OpusHead", 8)) {
            s.codec = Codec::Opus;
            s.headers = 2;
        } else if (starts("Speex   ", 8)) {
            s.codec = Codec::Speex;
            s.headers = 2 + (n >= 72 ? Le32(p + 68) : 0);
        } else if (starts("\x7F"
                          "FLAC",
                          5)) {
            s.codec = Codec::Flac;
            s.flacHeaders = !(n > 13 && (p[13] & 0x80)); // the STREAMINFO block's flag
        } else if (starts("fLaC", 4)) {
            s.codec = Codec::Flac;
            s.flacHeaders = !(n > 4 && (p[4] & 0x80));
        } else {
            s.audio = true;
        }
        return;
    }
    switch (s.codec) {
    case Codec::Vorbis:
        s.skipping = index == 1 && starts("\x03vorbis", 7);
        s.audio = index >= s.headers;
        break;
    case Codec::Opus:
        s.skipping = index == 1 && starts("OpusTags", 8);
        s.audio = index >= s.headers;
        break;
    case Codec::Speex:
        s.skipping = index == 1;
        s.audio = index >= s.headers;
        break;
    case Codec::Flac:
        // Metadata blocks, one a packet, until the one flagged last (or the first frame).
        if (s.flacHeaders && n > 0 && !(n >= 2 && p[0] == 0xFF && (p[1] & 0xFE) == 0xF8)) {
            s.skipping = (p[0] & 0x7F) == 4;
            if (s.skipping)
                s.commentFlags.push_back(p[0] & 0x80);
            s.flacHeaders = !(p[0] & 0x80);
            s.audio = false;
        } else {
            s.flacHeaders = false;
            s.audio = true;
        }
        break;
    case Codec::Unknown:
        s.audio = true;
        break;
    }
}

struct OggAudio {
    bool pages = false;
    std::vector<OggStream> streams; // in the order they begin
};

OggAudio ReadOgg(Bytes d) {
    OggAudio ogg;
    std::map<uint32_t, size_t> bySerial;
    size_t pos = 0;
    while (d.size() - pos >= 27) {
        if (!At(d, pos, "OggS") || d[pos + 4] != 0) {
            pos = Find(d, pos + 1, "OggS");
            if (pos == kNone)
                break;
            continue;
        }
        const unsigned char* page = d.data() + pos;
        const size_t segments = page[26];
        if (d.size() - pos < 27 + segments)
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += page[27 + i];
        if (d.size() - pos - 27 - segments < body)
            break;
        const uint32_t serial = Le32(page + 14);
        auto it = bySerial.find(serial);
        if (it == bySerial.end() || (page[5] & 2)) { // a new stream, or a chained one anew
            it = bySerial.insert_or_assign(serial, ogg.streams.size()).first;
            ogg.streams.emplace_back();
        }
        OggStream& s = ogg.streams[it->second];
        const unsigned char* data = page + 27 + segments;
        bool completesAudio = false;
        for (size_t i = 0; i < segments; ++i) {
            const size_t size = page[27 + i];
            if (!s.open)
                BeginPacket(s, data, size);
            if (!s.skipping && size > 0)
                AddPiece(s.bytes, data, size);
            s.length += size;
            data += size;
            if (size < 255) {
                if (!s.skipping) {
                    s.lengths.push_back(s.length);
                    completesAudio = completesAudio || s.audio;
                }
                s.open = false;
            }
        }
        if (completesAudio)
            s.granules.emplace_back(s.lengths.size(), Le64(page + 6));
        ogg.pages = true;
        pos += 27 + segments + body;
    }
    for (OggStream& s : ogg.streams)
        if (s.open && !s.skipping) // a last packet never finished
            s.lengths.push_back(s.length | uint64_t(1) << 63);
    return ogg;
}

bool SameOgg(const OggAudio& x, const OggAudio& y) {
    if (x.streams.size() != y.streams.size())
        return false;
    for (size_t i = 0; i < x.streams.size(); ++i) {
        const OggStream& a = x.streams[i];
        const OggStream& b = y.streams[i];
        if (a.codec != b.codec || a.lengths != b.lengths || a.granules != b.granules ||
            a.commentFlags != b.commentFlags || !SamePieces(a.bytes, b.bytes))
            return false;
    }
    return true;
}

} // namespace

size_t Id3v2ClaimedEnd(Bytes d) {
    if (d.size() < 10 || !At(d, 0, "ID3"))
        return 0;
    const size_t footer = (d[5] & 0x10) ? 10 : 0;
    size_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (d[i] & 0x80) // TagLib takes a size it cannot read as none
            return 10 + footer;
        size = size << 7 | d[i];
    }
    return 10 + size + footer;
}

AudioRanges FindAudio(AudioLayout layout, Bytes file) {
    switch (layout) {
    case AudioLayout::Mpeg:
        return FindMpeg(file);
    case AudioLayout::Flac:
        return FindFlac(file);
    case AudioLayout::Musepack:
    case AudioLayout::WavPack:
    case AudioLayout::MonkeysAudio:
        return FindTagged(layout, file);
    case AudioLayout::Mp4:
        return FindMp4(file);
    case AudioLayout::Wav:
        return FindChunks(file, "RIFF", {"WAVE"}, "data", false);
    case AudioLayout::Aiff:
        return FindChunks(file, "FORM", {"AIFF", "AIFC"}, "SSND", true);
    case AudioLayout::Ogg:
    case AudioLayout::Unknown:
        break;
    }
    return {};
}

AudioRanges FindAudioBounds(AudioLayout layout, Bytes file) {
    return layout == AudioLayout::Mpeg ? FindMpegBounds(file) : FindAudio(layout, file);
}

AudioVerdict CompareAudio(AudioLayout layout, Bytes before, Bytes after) {
    if (layout == AudioLayout::Unknown)
        return AudioVerdict::NotChecked;
    if (layout == AudioLayout::Ogg) {
        const OggAudio old = ReadOgg(before);
        if (!old.pages)
            return AudioVerdict::NotFound;
        return SameOgg(old, ReadOgg(after)) ? AudioVerdict::Intact : AudioVerdict::Changed;
    }
    const AudioRanges old = FindAudio(layout, before);
    if (!old.found)
        return old.sizeFieldIntoAudio ? AudioVerdict::SizeField : AudioVerdict::NotFound;
    const AudioRanges now = FindAudio(layout, after);
    if (now.found && SamePieces(PiecesOf(before, old), PiecesOf(after, now)))
        return AudioVerdict::Intact;
    return old.sizeFieldIntoAudio ? AudioVerdict::SizeField : AudioVerdict::Changed;
}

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
    }
    return "";
}

} // namespace orvo
