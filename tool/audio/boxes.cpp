// SPDX-License-Identifier: GPL-3.0-or-later
// MP4: the audio is the payload of atoms of its own, found by walking them from the start of the
// file.
#include <cstdint>

#include "tool/audio/families.h"

namespace orvo::families {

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

} // namespace orvo::families
