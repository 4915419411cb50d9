// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/base/crc32.h"

#include <array>

namespace orvo {

// Inverting on entry and on exit lets calls chain: Crc32(Crc32(0, a), b) equals the CRC of a
// followed by b, and a start of 0 begins afresh.
uint32_t Crc32(uint32_t crc, const char* data, size_t size) {
    // Built once, on the first call: entry i is byte i after eight shift steps, so the loop below
    // needs one lookup per byte.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace orvo
