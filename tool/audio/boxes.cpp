// SPDX-License-Identifier: GPL-3.0-or-later
// MP4, WAV and AIFF: the audio is the payload of atoms or chunks of its own, found by walking them
// from the start of the file.
#include <cstdint>
#include <initializer_list>

#include "tool/audio/families.h"

namespace orvo::families {

namespace {

// How a RIFF (little-endian) or IFF (big-endian) file stores its chunk sizes.
enum class ByteOrder { Little, Big };

// The payloads of the chunks `id` in a RIFF or IFF file whose form is one of `forms`.
AudioRanges FindChunks(Bytes d, const char* container, std::initializer_list<const char*> forms,
                       const char* id, ByteOrder order) {
    AudioRanges audio;
    if (!At(d, 0, container) ||
        std::none_of(forms.begin(), forms.end(), [d](const char* f) { return At(d, 8, f); }))
        return audio;
    size_t pos = 12;
    while (d.size() - pos >= 8) {
        const uint32_t size =
            order == ByteOrder::Big ? Be32(d.data() + pos + 4) : Le32(d.data() + pos + 4);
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

} // namespace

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

AudioRanges FindWav(Bytes d) {
    return FindChunks(d, "RIFF", {"WAVE"}, "data", ByteOrder::Little);
}

AudioRanges FindAiff(Bytes d) {
    return FindChunks(d, "FORM", {"AIFF", "AIFC"}, "SSND", ByteOrder::Big);
}

} // namespace orvo::families
