// SPDX-License-Identifier: GPL-3.0-or-later
// The audio guard on any bytes: the first byte picks the layout, the rest is split in two at a
// point the second byte picks (the file before and after a change). Every range found must lie
// within the file, and a file compared with itself never has its audio changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "tool/audio/guard.h"
#include "tool/audio/mp4atoms.h"

namespace {

using orvo::AudioLayout;

constexpr AudioLayout kLayouts[] = {
    AudioLayout::Mpeg,    AudioLayout::Flac,         AudioLayout::Ogg,       AudioLayout::Musepack,
    AudioLayout::WavPack, AudioLayout::MonkeysAudio, AudioLayout::Mp4,       AudioLayout::Wav,
    AudioLayout::Aiff,    AudioLayout::Asf,          AudioLayout::TrueAudio, AudioLayout::Module,
};

void CheckRanges(const orvo::AudioRanges& audio, orvo::Bytes file) {
    for (const auto& [begin, end] : audio.ranges)
        if (begin > end || end > file.size())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const AudioLayout layout = kLayouts[data[0] % std::size(kLayouts)];
    const orvo::Bytes file(data + 2, size - 2);
    const size_t split = file.size() * data[1] / 255;
    if (layout != AudioLayout::Ogg) {
        CheckRanges(orvo::FindAudio(layout, file), file);
        CheckRanges(orvo::FindAudioBounds(layout, file), file);
    }
    if (layout == AudioLayout::Mp4)
        orvo::Mp4AtomsFit(file);
    const orvo::ReadAt read = orvo::ReaderOf(file);
    for (const orvo::FilePatch& p : orvo::MendStreamedSizes(file.size(), read))
        if (p.offset > file.size() || file.size() - p.offset < p.bytes.size())
            std::abort();
    for (const orvo::FilePatch& p : orvo::MendOggFlacChain(file.size(), read))
        if (p.offset > file.size() || file.size() - p.offset < p.bytes.size())
            std::abort();
    // The pages after an Ogg file's header pages, following the file's second part as new headers.
    if (const auto headEnd = orvo::OggHeadersEnd(file)) {
        if (*headEnd == 0 || *headEnd >= file.size())
            std::abort();
        const orvo::Bytes rest = file.subspan(size_t(*headEnd));
        for (const orvo::FilePatch& p :
             orvo::FollowOggHead(file.first(size_t(*headEnd)), file.subspan(split), rest))
            if (p.offset > rest.size() || rest.size() - p.offset < p.bytes.size() ||
                p.bytes.size() != 8)
                std::abort();
    }
    if (const auto fields = orvo::FindModuleFields(file.size(), read))
        for (const orvo::ModuleField& f : *fields)
            if (f.offset > file.size() || file.size() - f.offset < f.length)
                std::abort();
    orvo::CheckContainer(layout, file.first(split), file.size() - split,
                         orvo::ReaderOf(file.subspan(split)));
    if (orvo::CompareAudio(layout, file, file) == orvo::AudioVerdict::Changed)
        std::abort();
    orvo::CompareAudio(layout, file.first(split), file.subspan(split));
    return 0;
}
