// Opening audio files through TagLib, from disk or from memory, and reading what they hold.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <taglib/fileref.h>
#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>

#include "tool/audio/guard.h"
#include "tool/names/scheme.h"

namespace orvo {

// One TagLib file together with the stream it reads from.
class AudioFile {
public:
    // Reads from disk, touching only the parts TagLib needs. The type is told by the name
    // `typeName` (the path itself when empty), so that a hidden copy reads as its original.
    static std::unique_ptr<AudioFile> OpenOnDisk(const std::string& path, bool readProperties,
                                                 bool writable, std::string& error,
                                                 const std::string& typeName = {});
    // Works on a copy of the file's bytes; saving changes only that copy.
    static std::unique_ptr<AudioFile>
    OpenInMemory(const std::string& path, const TagLib::ByteVector& data, std::string& error);
    // Works on a stream of the caller's (see piecestream.h); `typeName` tells the type.
    static std::unique_ptr<AudioFile> OpenOnStream(std::unique_ptr<TagLib::IOStream> stream,
                                                   const std::string& typeName, std::string& error);
    ~AudioFile();

    TagLib::File& file() const { return *ref_.file(); }
    // The bytes of an in-memory file after save().
    const TagLib::ByteVector& memoryData() const;
    std::string format() const;
    // How the format lays out its audio, for checking that a change leaves it intact.
    AudioLayout layout() const;

private:
    AudioFile() = default;
    bool open(const std::string& path, bool readProperties, std::string& error);

    std::unique_ptr<TagLib::IOStream> stream_;
    TagLib::FileRef ref_;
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

// One tag of a file with its fields under TagLib's property names. What cannot be shown as a
// field (pictures, ratings, frames TagLib does not know) is named, once for each, in
// `fields.unsupportedData()`. FLAC pictures are a tag of their own, of kind "Pictures".
struct TagFields {
    std::string kind; // "ID3v2.4", "APEv2", "ID3v1", "Vorbis comment", "Pictures", "WAV tag" ...
    TagLib::PropertyMap fields;
};
// The file's tags that hold anything, the main one first.
std::vector<TagFields> ReadTags(const AudioFile& audio);

// One block of the tag view: the tag's kind and its fields as "NAME: value" lines.
struct TagBlock {
    std::string kind;
    std::vector<std::string> lines;
};
std::vector<TagBlock> DescribeTags(const AudioFile& audio);

} // namespace orvo
