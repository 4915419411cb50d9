// SPDX-License-Identifier: GPL-3.0-or-later
// Opening audio files through TagLib, from disk, from memory or from a stream of the caller's,
// and reading what they hold.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <taglib/fileref.h>
#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>

#include "tool/names/fields.h"
#include "tool/tags/formats.h"

namespace orvo {

// Why a file is left alone before or after TagLib reads it.
inline constexpr const char* kMp4AtomsDoNotFit =
    "the MP4 atoms do not fit the file (a size or a count is damaged); left as it is";
inline constexpr const char* kClaimsTooMuch =
    "a size field claims more than 4 GiB in one piece; left as it is";

// A file on disk, read only, opened without blocking and only when it is a regular file (a
// link is followed): orvo never saves through TagLib to the file itself. Nothing, with
// `error` set, when it cannot be opened.
std::unique_ptr<TagLib::IOStream> DiskStream(const std::string& path, std::string& error);
// A copy of a file's bytes under its name; saving changes only the copy.
std::unique_ptr<TagLib::IOStream> MemoryStream(const std::string& name,
                                               const TagLib::ByteVector& data);

// One TagLib file together with the stream it reads from.
class AudioFile {
public:
    // Opens the file that `stream` holds; the stream's name tells its type, so that a hidden
    // copy or a stream of pieces reads as its original.
    static std::unique_ptr<AudioFile> Open(std::unique_ptr<TagLib::IOStream> stream, Read what,
                                           std::string& error);
    ~AudioFile();

    TagLib::File& file() const { return *ref_.file(); }
    // The bytes of a file opened on a MemoryStream, after save().
    const TagLib::ByteVector& memoryData() const;
    const Format& format() const { return *format_; }
    std::string formatName() const;
    // How the format lays out its audio, for checking that a change leaves it intact.
    AudioLayout layout() const { return format_->layout; }

private:
    AudioFile() = default;

    std::unique_ptr<TagLib::IOStream> stream_;
    TagLib::FileRef ref_;
    const Format* format_ = nullptr;
};

// What the views, renames and playlists need to know of one file.
struct AudioInfo {
    std::string format;
    int durationMs = 0;
    int bitrate = 0; // kbit/s
    int sampleRate = 0;
    int channels = 0;
    Fields fields; // A L N T Y C G, from the file's tags; N without leading zeros
};

AudioInfo ReadAudioInfo(const AudioFile& audio);

// The file's tags that hold anything, the main one first.
std::vector<TagFields> ReadTags(const AudioFile& audio);

// One block of the tag view: the tag's kind and its fields as "NAME: value" lines.
struct TagBlock {
    std::string kind;
    std::vector<std::string> lines;
};
std::vector<TagBlock> DescribeTags(const AudioFile& audio);

} // namespace orvo
