// SPDX-License-Identifier: GPL-3.0-or-later
// A run of bytes that the caller holds in memory or has mapped, and the numbers read from it as
// file formats store them. Every reader takes a pointer to as many bytes as it reads; the caller
// checks that they are there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvo {

using Bytes = std::span<const unsigned char>;

// Most significant byte first: MPEG, FLAC, MP4 atoms, AIFF chunks.
constexpr uint32_t Be24(const unsigned char* p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}
constexpr uint32_t Be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | Be24(p + 1);
}
constexpr uint64_t Be64(const unsigned char* p) {
    return uint64_t(Be32(p)) << 32 | Be32(p + 4);
}
// Writes the low 24 bits of `value` so.
constexpr void PutBe24(unsigned char* p, uint32_t value) {
    p[0] = static_cast<unsigned char>(value >> 16);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value);
}

// Least significant byte first: RIFF chunks, Ogg pages, APE tags, WavPack, Monkey's Audio.
constexpr uint16_t Le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}
constexpr uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr uint64_t Le64(const unsigned char* p) {
    return uint64_t(Le32(p + 4)) << 32 | Le32(p);
}

// An ID3v2 size: four bytes of seven bits each, most significant first, so that no size ever
// looks like an MPEG sync. None when a byte has its top bit set, as no valid tag has.
constexpr std::optional<uint32_t> Synchsafe28(const unsigned char* p) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] & 0x80)
            return std::nullopt;
        value = value << 7 | p[i];
    }
    return value;
}
// Writes `value`, which must be below 2^28, so.
constexpr void PutSynchsafe28(unsigned char* p, uint32_t value) {
    for (int i = 3; i >= 0; --i, value >>= 7)
        p[i] = static_cast<unsigned char>(value & 0x7F);
}

// A 64-bit number in eight bytes, least significant first, appended to `out`.
inline void AppendLe64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
// Reads such a number from the front of `in` and drops its bytes; false, `in` left as it was,
// when fewer than eight remain.
inline bool TakeLe64(std::string_view& in, uint64_t& value) {
    if (in.size() < 8)
        return false;
    value = Le64(reinterpret_cast<const unsigned char*>(in.data()));
    in.remove_prefix(8);
    return true;
}

// A run of bytes with its size in front, appended to `out`; and read back from the front of
// `in`: false when `in` is shorter than the size says.
inline void AppendSized(std::string& out, std::string_view text) {
    AppendLe64(out, text.size());
    out += text;
}
inline bool TakeSized(std::string_view& in, std::string& text) {
    uint64_t size = 0;
    if (!TakeLe64(in, size) || size > in.size())
        return false;
    text = std::string(in.substr(0, size_t(size)));
    in.remove_prefix(size_t(size));
    return true;
}

} // namespace orvo
