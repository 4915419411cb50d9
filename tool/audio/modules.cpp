// SPDX-License-Identifier: GPL-3.0-or-later
// Tracker modules (MOD, S3M, XM, IT): TagLib writes the title, and the comment's lines as the
// names of instruments and samples (IT: the rest as the song message), in place. Everything
// else (the orders, the patterns, the sample headers and the samples) is the music and stays.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tool/audio/families.h"

namespace orvo::families {

namespace {

using Kind = ModuleField::Kind;

// Reads little-endian numbers and letters of a module through `read`; a read past the end of
// the file fails.
class ModuleReader {
public:
    ModuleReader(uint64_t size, const ReadAt& read) : size_(size), read_(read) {}
    uint64_t size() const { return size_; }
    bool bytes(uint64_t at, unsigned char* out, size_t n) const {
        return at <= size_ && size_ - at >= n && read_(at, out, n);
    }
    bool u8(uint64_t at, uint32_t& v) const {
        unsigned char b[1];
        return bytes(at, b, 1) && ((v = b[0]), true);
    }
    bool u16(uint64_t at, uint32_t& v) const {
        unsigned char b[2];
        return bytes(at, b, 2) && ((v = Le16(b)), true);
    }
    bool u32(uint64_t at, uint32_t& v) const {
        unsigned char b[4];
        return bytes(at, b, 4) && ((v = Le32(b)), true);
    }
    bool text(uint64_t at, const char* t) const {
        unsigned char b[32];
        const size_t n = std::strlen(t);
        return bytes(at, b, n) && std::memcmp(b, t, n) == 0;
    }
    // A field of `n` bytes that must lie within the file.
    bool field(std::vector<ModuleField>& out, Kind kind, uint64_t at, uint64_t n) const {
        if (at > size_ || size_ - at < n)
            return false;
        out.push_back({kind, at, n});
        return true;
    }

private:
    uint64_t size_;
    const ReadAt& read_;
};

// MOD: 31 samples with a tracker's mark at 1080, else 15, as TagLib counts them.
bool ModFields(const ModuleReader& m, std::vector<ModuleField>& out) {
    static constexpr const char* kMarks[] = {"M.K.", "M!K!", "M&K!", "N.T.", "CD81", "OKTA"};
    unsigned char mark[4] = {};
    const bool marked = m.bytes(1080, mark, 4);
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    const bool many =
        marked &&
        (std::any_of(std::begin(kMarks), std::end(kMarks),
                     [&mark](const char* k) { return std::memcmp(mark, k, 4) == 0; }) ||
         ((!std::memcmp(mark, "FLT", 3) || !std::memcmp(mark, "TDZ", 3)) && digit(mark[3])) ||
         (!std::memcmp(mark + 1, "CHN", 3) && digit(mark[0])) ||
         ((!std::memcmp(mark + 2, "CH", 2) || !std::memcmp(mark + 2, "CN", 2)) && digit(mark[0]) &&
          digit(mark[1])));
    const uint64_t samples = many ? 31 : 15;
    if (m.size() < 20 + 30 * samples + 2)
        return false;
    m.field(out, Kind::Title, 0, 20);
    for (uint64_t i = 0; i < samples; ++i)
        m.field(out, Kind::InstrumentName, 20 + 30 * i, 22);
    return true;
}

// S3M: the instruments by their paragraph pointers; each names itself at 48.
bool S3mFields(const ModuleReader& m, std::vector<ModuleField>& out) {
    uint32_t orders, instruments;
    if (!m.u16(32, orders) || !m.u16(34, instruments))
        return false;
    m.field(out, Kind::Title, 0, 28);
    const uint64_t tables = 96 + uint64_t(orders) + 2 * uint64_t(instruments);
    for (uint32_t i = 0; i < instruments; ++i) {
        uint32_t pointer, type;
        if (!m.u16(96 + orders + 2 * i, pointer))
            return false;
        const uint64_t at = uint64_t(pointer) << 4;
        if (at < tables || !m.u8(at, type) || type > 7 || at + 80 > m.size() ||
            (type != 0 && !m.text(at + 76, "SCRS") && !m.text(at + 76, "SCRI")))
            return false;
        m.field(out, Kind::InstrumentName, at + 48, 28);
    }
    return true;
}

// XM: the patterns, then each instrument with its sample headers and, after them, its samples.
bool XmFields(const ModuleReader& m, std::vector<ModuleField>& out) {
    uint32_t header, patterns, instruments;
    if (!m.u32(60, header) || !m.u16(70, patterns) || !m.u16(72, instruments) || header < 4)
        return false;
    m.field(out, Kind::Title, 17, 20);
    uint64_t pos = 60 + uint64_t(header);
    for (uint32_t i = 0; i < patterns; ++i) {
        uint32_t length, data;
        if (!m.u32(pos, length) || length < 4 || !m.u16(pos + 7, data))
            return false;
        pos += uint64_t(length) + data;
    }
    std::vector<ModuleField> sampleNames;
    for (uint32_t i = 0; i < instruments; ++i) {
        uint32_t size, samples = 0, sampleHeader = 0;
        if (!m.u32(pos, size) || size < 4 ||
            !m.field(out, Kind::InstrumentName, pos + 4, std::min<uint32_t>(22, size - 4)))
            return false;
        if (size >= 29 && !m.u16(pos + 27, samples))
            return false;
        if (samples > 0 && (size < 33 || !m.u32(pos + 29, sampleHeader)))
            return false;
        pos += size;
        uint64_t data = 0;
        for (uint32_t j = 0; j < samples; ++j, pos += sampleHeader) {
            uint32_t length = 0;
            if (sampleHeader >= 4 && !m.u32(pos, length))
                return false;
            data += length;
            if (sampleHeader > 18 && !m.field(sampleNames, Kind::SampleName, pos + 18,
                                              std::min<uint32_t>(22, sampleHeader - 18)))
                return false;
        }
        pos += data;
        if (pos > m.size())
            return false;
    }
    out.insert(out.end(), sampleNames.begin(), sampleNames.end());
    return true;
}

// The bytes of an IT sample's data: 8 or 16 bits, one or two channels; compressed data is a
// chain of blocks, each with its length in front, one chain a channel.
bool ItSampleData(const ModuleReader& m, uint64_t header,
                  std::vector<std::pair<uint64_t, uint64_t>>& used) {
    uint32_t flags, length, pointer;
    if (!m.u8(header + 18, flags) || !m.u32(header + 48, length) || !m.u32(header + 72, pointer))
        return false;
    if (!(flags & 1) || length == 0)
        return true;
    const uint64_t width = (flags & 2) ? 2 : 1, channels = (flags & 4) ? 2 : 1;
    uint64_t end = pointer;
    if (!(flags & 8)) {
        end += uint64_t(length) * width * channels;
    } else {
        const uint64_t perBlock = width == 2 ? 0x4000 : 0x8000;
        for (uint64_t c = 0; c < channels; ++c)
            for (uint64_t left = length; left > 0; left -= std::min(left, perBlock)) {
                uint32_t block;
                if (!m.u16(end, block))
                    return false;
                end += 2 + uint64_t(block);
            }
    }
    if (end > m.size())
        return false;
    used.emplace_back(pointer, end);
    return true;
}

// The places of an IT file's instruments, samples and patterns, and the regions they use.
bool ItParts(const ModuleReader& m, std::vector<ModuleField>& out,
             std::vector<std::pair<uint64_t, uint64_t>>& used) {
    uint32_t orders, instruments, samples, patterns;
    if (!m.u16(32, orders) || !m.u16(34, instruments) || !m.u16(36, samples) ||
        !m.u16(38, patterns))
        return false;
    const uint64_t table = 192 + uint64_t(orders);
    used.emplace_back(0, table + 4 * (uint64_t(instruments) + samples + patterns));
    for (uint64_t i = 0; i < uint64_t(instruments) + samples + patterns; ++i) {
        uint32_t at, length = 0;
        if (!m.u32(table + 4 * i, at))
            return false;
        if (i < instruments) {
            if (!m.text(at, "IMPI") || !m.field(out, Kind::InstrumentName, at + 32, 26))
                return false;
            used.emplace_back(at, std::min<uint64_t>(uint64_t(at) + 554, m.size()));
        } else if (i < uint64_t(instruments) + samples) {
            if (!m.text(at, "IMPS") || !m.field(out, Kind::SampleName, at + 20, 26) ||
                !ItSampleData(m, at, used))
                return false;
            used.emplace_back(at, uint64_t(at) + 80);
        } else if (at != 0) { // an empty pattern has no data
            if (!m.u16(at, length) || uint64_t(at) + 8 + length > m.size())
                return false;
            used.emplace_back(at, uint64_t(at) + 8 + length);
        }
    }
    return true;
}

// IT: the names, and the message, which TagLib writes over in place or, where it is the last
// thing in the file (or missing), writes anew at the end. Its place must hold nothing else.
bool ItFields(const ModuleReader& m, std::vector<ModuleField>& out) {
    std::vector<std::pair<uint64_t, uint64_t>> used;
    uint32_t special, length = 0, offset = 0;
    if (!m.u16(46, special) || !ItParts(m, out, used))
        return false;
    out.insert(out.begin(), ModuleField{Kind::Title, 4, 26});
    out.push_back({Kind::MessagePlace, 46, 1});
    out.push_back({Kind::MessagePlace, 54, 6});
    const bool attached = (special & 1) && m.u16(54, length) && m.u32(56, offset) && length > 0;
    if ((special & 1) && !attached && length > 0)
        return false;
    // TagLib rewrites a message that reaches the end of the file from its start to the end.
    const uint64_t begin = attached ? offset : m.size();
    const uint64_t end = !attached || begin + length >= m.size() ? m.size() : begin + length;
    if (begin > m.size() || std::any_of(used.begin(), used.end(), [begin, end](const auto& u) {
            return u.first < end && begin < u.second;
        }))
        return false;
    out.push_back({Kind::Message, begin, end - begin});
    return true;
}
} // namespace

std::optional<std::vector<ModuleField>> ModuleFields(uint64_t size, const ReadAt& read) {
    const ModuleReader m(size, read);
    std::vector<ModuleField> fields;
    uint32_t mark = 0, type = 0;
    bool ok;
    if (m.text(0, "IMPM"))
        ok = ItFields(m, fields);
    else if (m.text(0, "Extended Module: "))
        ok = XmFields(m, fields);
    else if (m.text(44, "SCRM") && m.u8(28, mark) && m.u8(29, type) && mark == 0x1A && type == 0x10)
        ok = S3mFields(m, fields);
    else
        ok = ModFields(m, fields);
    if (!ok)
        return std::nullopt;
    return fields;
}

// Everything but the fields TagLib writes: the gaps between them, in file order.
AudioRanges FindModule(Bytes d) {
    AudioRanges audio;
    const auto fields = ModuleFields(d.size(), ReaderOf(d));
    if (!fields) {
        return audio;
    }
    std::vector<std::pair<size_t, size_t>> taken;
    for (const ModuleField& f : *fields)
        taken.emplace_back(size_t(f.offset), size_t(f.offset + f.length));
    std::sort(taken.begin(), taken.end());
    size_t pos = 0;
    for (const auto& [begin, end] : taken) {
        if (begin > pos)
            audio.ranges.emplace_back(pos, begin);
        pos = std::max(pos, end);
    }
    if (pos < d.size())
        audio.ranges.emplace_back(pos, d.size());
    audio.found = true;
    return audio;
}

} // namespace orvo::families
