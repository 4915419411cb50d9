// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg: the packets of each logical stream, compared but for the comment header.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tool/audio/families.h"

namespace orvo::families {

namespace {

// Ogg FLAC carries its metadata blocks one a packet. A decoder takes packets as blocks until the
// one flagged last, and each block's length must be its packet's; then come the frames.
struct FlacChain {
    uint64_t claimed = 0;    // the length of the packet under way, as its block claims it
    bool metadata = false;   // the packet under way is a metadata block
    size_t flaggedLast = 0;  // blocks flagged last
    bool lengthsFit = true;  // every block's length is its packet's
    bool sawAudio = false;   // a packet after the blocks
    bool audioSyncs = false; // the first of them begins with a frame's sync code

    bool proven() const { return lengthsFit && flaggedLast == 1 && (!sawAudio || audioSyncs); }
};

bool FrameSync(const unsigned char* p, size_t n) {
    return n >= 2 && p[0] == 0xFF && (p[1] & 0xFE) == 0xF8;
}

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
    FlacChain chain;                                   // Ogg FLAC: the metadata blocks
};

// Adds a segment to the compared bytes, as part of the last run where it follows that run.
void AddPiece(Pieces& pieces, const unsigned char* data, size_t size) {
    if (!pieces.empty() && pieces.back().data() + pieces.back().size() == data)
        pieces.back() = Bytes(pieces.back().data(), pieces.back().size() + size);
    else
        pieces.emplace_back(data, size);
}

// Whether a packet whose first segment is the `n` bytes at `p` begins with `size` bytes of `text`.
bool Begins(const unsigned char* p, size_t n, const char* text, size_t size) {
    return n >= size && std::memcmp(p, text, size) == 0;
}

// Tells the codec from the stream's first packet, and how many header packets precede the audio.
void BeginStream(OggStream& s, const unsigned char* p, size_t n) {
    using Codec = OggStream::Codec;
    s.audio = false;
    if (Begins(p, n, "\x01vorbis", 7)) {
        s.codec = Codec::Vorbis;
        s.headers = 3;
    } else if (Begins(p, n, "OpusHead", 8)) {
        s.codec = Codec::Opus;
        s.headers = 2;
    } else if (Begins(p, n, "Speex   ", 8)) {
        s.codec = Codec::Speex;
        s.headers = 2 + size_t(n >= 72 ? Le32(p + 68) : 0); // a count near 2^32 must not wrap
    } else if (Begins(p, n, "\177FLAC", 5)) {
        s.codec = Codec::Flac;
        s.flacHeaders = !(n > 13 && (p[13] & 0x80)); // the STREAMINFO block's flag
        s.chain.metadata = n >= 17;
        s.chain.claimed = n >= 17 ? 17 + uint64_t(Be24(p + 14)) : 0;
        s.chain.flaggedLast += !s.flacHeaders;
    } else if (Begins(p, n, "fLaC", 4)) {
        s.codec = Codec::Flac;
        s.flacHeaders = !(n > 4 && (p[4] & 0x80));
    } else {
        s.audio = true;
    }
}

// Decides at a packet's first segment what the packet is.
void BeginPacket(OggStream& s, const unsigned char* p, size_t n) {
    using Codec = OggStream::Codec;
    const size_t index = s.begun++;
    s.open = true;
    s.length = 0;
    s.skipping = false;
    s.chain.metadata = false;
    if (index == 0) {
        BeginStream(s, p, n);
        return;
    }
    switch (s.codec) {
    case Codec::Vorbis:
        s.skipping = index == 1 && Begins(p, n, "\x03vorbis", 7);
        s.audio = index >= s.headers;
        break;
    case Codec::Opus:
        s.skipping = index == 1 && Begins(p, n, "OpusTags", 8);
        s.audio = index >= s.headers;
        break;
    case Codec::Speex:
        s.skipping = index == 1;
        s.audio = index >= s.headers;
        break;
    case Codec::Flac:
        // Metadata blocks, one a packet, until the one flagged last (or the first frame).
        if (s.flacHeaders && n > 0 && !FrameSync(p, n)) {
            s.skipping = (p[0] & 0x7F) == 4;
            if (s.skipping)
                s.commentFlags.push_back(p[0] & 0x80);
            s.flacHeaders = !(p[0] & 0x80);
            s.audio = false;
            s.chain.metadata = true;
            s.chain.claimed = n >= 4 ? 4 + uint64_t(Be24(p + 1)) : 0;
            s.chain.flaggedLast += !s.flacHeaders;
        } else {
            if (!s.chain.sawAudio)
                s.chain.audioSyncs = FrameSync(p, n);
            s.chain.sawAudio = true;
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
    bool multiplexed = false;       // a stream begins while another has not ended
    std::vector<OggStream> streams; // in the order they begin
};

OggAudio ReadOgg(Bytes d) {
    OggAudio ogg;
    std::map<uint32_t, size_t> bySerial;
    size_t live = 0; // streams begun and not yet ended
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
            ogg.multiplexed = ogg.multiplexed || live > 0;
            it = bySerial.insert_or_assign(serial, ogg.streams.size()).first;
            ogg.streams.emplace_back();
            ++live;
        }
        if ((page[5] & 4) && live > 0)
            --live;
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
                if (s.chain.metadata && s.length != s.chain.claimed)
                    s.chain.lengthsFit = false;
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
        // A chain that a decoder could follow must stay one.
        if (a.codec == OggStream::Codec::Flac && a.chain.proven() && !b.chain.proven())
            return false;
    }
    return true;
}

// The polynomial of the pages' checksum, without its x^32.
constexpr uint32_t kOggPolynomial = 0x04C11DB7u;

uint32_t OggCrc(const unsigned char* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32_t(p[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ kOggPolynomial : crc << 1;
    }
    return crc;
}

// One page read whole through `read`; empty at the end of the file or where no page begins.
std::vector<unsigned char> PageAt(uint64_t at, uint64_t size, const ReadAt& read) {
    unsigned char head[27 + 255];
    if (size - at < 27 || !read(at, head, 27) || std::memcmp(head, "OggS", 4) != 0 ||
        size - at - 27 < head[26] || !read(at + 27, head + 27, head[26]))
        return {};
    size_t body = 0;
    for (size_t i = 0; i < head[26]; ++i)
        body += head[27 + i];
    std::vector<unsigned char> page(27 + head[26] + body);
    if (size - at < page.size() || !read(at, page.data(), page.size()))
        return {};
    return page;
}

// The first byte of a metadata block of the first stream, and the page it lies on.
struct BlockStart {
    uint64_t page = 0;
    size_t inPage = 0; // of the byte that holds the "last block" flag
};

// Sets the "last block" flag of the block at `b`, with the page's checksum.
std::vector<FilePatch> FlagLast(const BlockStart& b, uint64_t size, const ReadAt& read) {
    std::vector<unsigned char> page = PageAt(b.page, size, read);
    if (page.size() <= b.inPage)
        return {};
    page[b.inPage] |= 0x80;
    std::memset(page.data() + 22, 0, 4);
    const uint32_t crc = OggCrc(page.data(), page.size());
    FilePatch flag{b.page + b.inPage, {page[b.inPage]}}, sum{b.page + 22, {}};
    for (int i = 0; i < 4; ++i)
        sum.bytes.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    return {flag, sum};
}

} // namespace

// Follows the first stream's packets from the first page: metadata blocks until one is flagged
// last, or until the first frame. Where the frames begin after blocks of which none is flagged,
// the last block gets the flag, as it had before TagLib cleared it.
std::vector<FilePatch> MendOggFlacChain(uint64_t size, const ReadAt& read) {
    std::vector<unsigned char> page = PageAt(0, size, read);
    const size_t first = page.empty() ? 0 : 27 + size_t(page[26]); // the first packet
    if (page.size() < first + 17 ||
        !Begins(page.data() + first, page.size() - first, "\177FLAC", 5) ||
        (page[first + 13] & 0x80))
        return {};
    const uint32_t serial = Le32(page.data() + 14);
    BlockStart last{0, first + 13};
    bool open = false;
    for (uint64_t at = 0; !page.empty(); at += page.size(), page = PageAt(at, size, read)) {
        if (Le32(page.data() + 14) != serial)
            continue;
        size_t data = 27 + page[26];
        for (size_t i = 0; i < page[26]; data += page[27 + i], ++i) {
            const size_t n = page[27 + i];
            if (!open && at > 0) {
                if (FrameSync(page.data() + data, n))
                    return FlagLast(last, size, read);
                if (n == 0 || (page[data] & 0x80))
                    return {};
                last = {at, data};
            }
            open = n == 255;
        }
    }
    return {};
}

namespace {

// The first `most` whole pages of `d`: their offsets, and the offset after the last of them.
std::vector<size_t> PageStarts(Bytes d, size_t most = SIZE_MAX) {
    std::vector<size_t> starts;
    size_t pos = 0;
    while (starts.size() < most && d.size() - pos >= 27 && At(d, pos, "OggS") && d[pos + 4] == 0) {
        const size_t segments = d[pos + 26];
        if (d.size() - pos < 27 + segments)
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += d[pos + 27 + i];
        if (d.size() - pos - 27 - segments < body)
            break;
        starts.push_back(pos);
        pos += 27 + segments + body;
    }
    starts.push_back(pos);
    return starts;
}

// The checksum a page must carry: of the page with its checksum field as zeros.
uint32_t OggCrcOfPage(Bytes page) {
    if (page.size() < 27)
        return 0;
    std::vector<unsigned char> copy(page.begin(), page.end());
    std::memset(copy.data() + 22, 0, 4);
    return OggCrc(copy.data(), copy.size());
}

// Whether the one stream of `ogg` has read all its header packets and no packet is open.
bool HeadersDone(const OggAudio& ogg) {
    if (ogg.multiplexed || ogg.streams.size() != 1)
        return false;
    const OggStream& s = ogg.streams.front();
    if (s.open || s.codec == OggStream::Codec::Unknown)
        return false;
    return s.codec == OggStream::Codec::Flac ? !s.flacHeaders && s.begun > 0 : s.begun >= s.headers;
}

} // namespace

std::optional<uint64_t> OggAudioStart(Bytes d) {
    // Headers span a few pages at most: a cover in the comment makes them long, not many. The
    // pages after them are not walked, so that a mapped file is not read to its end for this.
    constexpr size_t kMostHeaderPages = 64;
    const std::vector<size_t> starts = PageStarts(d, kMostHeaderPages);
    for (size_t page = 1; page < starts.size(); ++page) {
        const OggAudio head = ReadOgg(d.first(starts[page]));
        if (HeadersDone(head))
            return starts[page] < d.size() ? std::optional<uint64_t>(starts[page]) : std::nullopt;
        if (head.multiplexed || head.streams.size() > 1)
            return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// a * b modulo the checksum's polynomial, both as the checksum holds them (x^31 the top bit).
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int i = 31; i >= 0; --i) {
        r = (r & 0x80000000u) ? (r << 1) ^ kOggPolynomial : r << 1;
        if ((a >> i) & 1)
            r ^= b;
    }
    return r;
}

// x^(8n) modulo the polynomial: what n zero bytes more do to a checksum. From the factors of n's
// powers of two, squared once for all.
uint32_t ZeroBytesFactor(uint64_t n) {
    static const auto squares = [] {
        std::array<uint32_t, 64> t{};
        t[0] = 0x100; // x^8
        for (size_t i = 1; i < t.size(); ++i)
            t[i] = MultiplyModP(t[i - 1], t[i - 1]);
        return t;
    }();
    uint32_t r = 1;
    for (size_t i = 0; n > 0; n >>= 1, ++i)
        if (n & 1)
            r = MultiplyModP(r, squares[i]);
    return r;
}

// How a page's checksum changes when its sequence number does. The checksum is linear in the
// page's bytes and starts from zero: the page with the new number sums to the old sum plus the
// sum of a page of zeros but for the bits that changed, which are 4 bytes followed by the
// `following` bytes of the page after them (the checksum field counts as zeros).
uint32_t ChecksumChange(uint32_t oldNumber, uint32_t newNumber, uint64_t following) {
    const uint32_t changed = oldNumber ^ newNumber;
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(changed), static_cast<unsigned char>(changed >> 8),
        static_cast<unsigned char>(changed >> 16), static_cast<unsigned char>(changed >> 24)};
    return MultiplyModP(OggCrc(bytes, 4), ZeroBytesFactor(following));
}

void PutLe32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The sequence number of the last whole page of `d`.
std::optional<uint32_t> LastPageNumber(Bytes d) {
    const std::vector<size_t> starts = PageStarts(d);
    if (starts.size() < 2)
        return std::nullopt;
    return Le32(d.data() + starts[starts.size() - 2] + 18);
}

// Whether TagLib, renumbering the header pages after those it wrote, went on past them: it stops
// at a page that ends the stream or holds no segments (those it wrote are neither, nor may any
// page before them be).
bool RenumberingPassesHead(Bytes head) {
    const std::vector<size_t> starts = PageStarts(head);
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        if ((head[starts[i] + 5] & 4) || head[starts[i] + 26] == 0)
            return false;
    return true;
}

} // namespace

std::optional<uint64_t> OggHeadersEnd(Bytes d) {
    const std::optional<uint64_t> start = OggAudioStart(d);
    const size_t first = d.size() >= 27 ? 27 + size_t(d[26]) : 0; // the first packet
    if (!start || first == 0 || d.size() < first + 8)
        return std::nullopt;
    const unsigned char* p = d.data() + first;
    const size_t n = d.size() - first;
    const bool codec =
        Begins(p, n, "\x01vorbis", 7) || Begins(p, n, "OpusHead", 8) || Begins(p, n, "Speex   ", 8);
    return codec ? start : std::nullopt;
}

uint32_t OggPageShift(Bytes oldHead, Bytes newHead) {
    const std::optional<uint32_t> was = LastPageNumber(oldHead), now = LastPageNumber(newHead);
    return was && now && RenumberingPassesHead(newHead) ? *now - *was : 0;
}

std::vector<FilePatch> FollowOggHead(Bytes oldHead, Bytes newHead, Bytes audio) {
    const uint32_t shift = OggPageShift(oldHead, newHead);
    if (shift == 0)
        return {};
    std::vector<FilePatch> patches;
    const std::vector<size_t> pages = PageStarts(audio);
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        const unsigned char* page = audio.data() + pages[i];
        if (page[26] == 0) // TagLib stops at a page without segments
            break;
        const uint32_t number = Le32(page + 18), renumbered = number + shift;
        const uint64_t length = pages[i + 1] - pages[i];
        FilePatch patch{pages[i] + 18, {}};
        PutLe32(patch.bytes, renumbered);
        PutLe32(patch.bytes, Le32(page + 22) ^ ChecksumChange(number, renumbered, length - 22));
        patches.push_back(std::move(patch));
        if (page[5] & 4) // the stream's last page
            break;
    }
    return patches;
}

AudioVerdict CompareOggHeads(Bytes before, Bytes after) {
    const std::vector<size_t> old = PageStarts(before);
    const std::vector<size_t> now = PageStarts(after);
    // Every byte in whole pages, as many as before, numbered from 0 in the old stream, so that
    // the pages kept after them follow on.
    if (old.back() != before.size() || now.back() != after.size() || old.size() != now.size())
        return AudioVerdict::Changed;
    for (size_t i = 0; i + 1 < now.size(); ++i)
        if (Le32(after.data() + now[i] + 18) != i ||
            Le32(after.data() + now[i] + 14) != Le32(before.data() + 14) ||
            Le32(after.data() + now[i] + 22) !=
                OggCrcOfPage(after.subspan(now[i], now[i + 1] - now[i])))
            return AudioVerdict::Changed;
    const OggAudio x = ReadOgg(before), y = ReadOgg(after);
    return HeadersDone(x) && HeadersDone(y) && SameOgg(x, y) ? AudioVerdict::Intact
                                                             : AudioVerdict::Changed;
}

AudioVerdict CompareOgg(Bytes before, Bytes after) {
    const OggAudio old = ReadOgg(before);
    if (!old.pages)
        return AudioVerdict::NotFound;
    if (old.multiplexed)
        return AudioVerdict::Multiplexed;
    return SameOgg(old, ReadOgg(after)) ? AudioVerdict::Intact : AudioVerdict::Changed;
}

} // namespace orvo::families
