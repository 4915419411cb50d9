// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/runs/showrun.h"

#include <cstdio>
#include <ostream>

#include "tool/tags/audiofile.h"

namespace orvo {

namespace {

// Formats a length in milliseconds as m:ss, or h:mm:ss from one hour on; 3,661,000 ms gives
// "1:01:01".
std::string Duration(int ms) {
    // Adding 500 before dividing rounds to the nearest second, so 59,500 ms becomes 60 s and
    // prints "1:00".
    const int s = (ms + 500) / 1000;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

// A file that cannot be opened gets only its failure line and no output.
void ShowOne(const std::string& path, Console& console) {
    std::string error;
    auto audio = AudioFile::Open(DiskStream(path, error), Read::TagsAndProperties, error);
    if (!audio) {
        console.fail(path, error);
        return;
    }
    const AudioInfo info = ReadAudioInfo(*audio);
    std::ostream& out = console.out();
    out << console.shown(path) << '\n'
        << "  " << info.format << ", " << Duration(info.durationMs) << ", " << info.bitrate
        << " kbit/s, " << info.sampleRate << " Hz, " << info.channels
        << (info.channels == 1 ? " channel" : " channels") << '\n';
    const std::vector<TagBlock> blocks = DescribeTags(*audio);
    // Says so when the file has no tag blocks.
    if (blocks.empty())
        out << "  no tags\n";
    for (const TagBlock& b : blocks) {
        out << "  " << b.kind << ":\n";
        for (const std::string& line : b.lines)
            out << "    " << line << '\n';
    }
}

} // namespace

// A file that fails does not stop the ones after it.
void ShowTags(const std::vector<std::string>& files, Console& console) {
    for (const std::string& path : files)
        ShowOne(path, console);
}

} // namespace orvo
