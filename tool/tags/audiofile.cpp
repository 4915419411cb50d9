// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tags/audiofile.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>

#include "tool/audio/mp4atoms.h"
#include "tool/base/inputfile.h"
#include "tool/base/paths.h"
#include "tool/contents/piecestream.h"
#include "tool/tags/commontag.h"
#include "tool/tags/streamreader.h"

namespace orvo {

namespace {

// A memory stream that keeps the file's name, so that TagLib can tell its type by extension.
class NamedMemoryStream : public TagLib::ByteVectorStream {
public:
    // TagLib reads the extension from name(), so a buffer is typed like the file it came from.
    NamedMemoryStream(const TagLib::ByteVector& data, std::string name)
        : ByteVectorStream(data), name_(std::move(name)) {}
    TagLib::FileName name() const override { return name_.c_str(); }

private:
    std::string name_;
};

// TagLib's stream over a descriptor that orvo opened and checked; it closes it. TagLib knows no
// name for it, so the path is kept here.
class NamedFdStream : public TagLib::FileStream {
public:
    // release hands the descriptor to the stream, so it is closed once, by the stream.
    NamedFdStream(Fd fd, std::string name)
        : FileStream(fd.release(), true), name_(std::move(name)) {}
    TagLib::FileName name() const override { return name_.c_str(); }

private:
    std::string name_;
};

// The names that TagLib opens as MP4 files, besides any whose contents start as one does.
bool ReadsAsMp4(const std::string& ext, TagLib::IOStream& stream) {
    // An extension in this list counts as MP4 without looking at the content.
    static constexpr const char* kExtensions[] = {"m4a", "m4b", "m4p", "m4r", "m4v", "mp4", "3g2"};
    if (std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions))
        return true;
    // Bytes 4 to 7 of an MP4 file hold "ftyp"; the stream returns to offset 0 afterwards either
    // way.
    stream.seek(4);
    const bool typed = stream.readBlock(4) == "ftyp";
    stream.seek(0);
    return typed;
}

bool Mp4AtomsFitStream(TagLib::IOStream& stream) {
    stream.seek(0, TagLib::IOStream::End);
    // The size comes from seeking to the end. A negative tell counts as not fitting, and the
    // position is reset to 0 before returning.
    const long size = stream.tell();
    const bool fit = size >= 0 && Mp4AtomsFit(uint64_t(size), StreamReader(stream));
    stream.seek(0);
    return fit;
}

} // namespace

// Follows links to a regular file. A stream that fails to open over that descriptor is reported as
// "cannot open the file".
std::unique_ptr<TagLib::IOStream> DiskStream(const std::string& path, std::string& error) {
    struct stat st;
    Fd fd = OpenRegularFile(path, Links::Follow, st, error);
    if (!fd)
        return nullptr;
    auto stream = std::make_unique<NamedFdStream>(std::move(fd), path);
    if (stream->isOpen())
        return stream;
    error = "cannot open the file";
    return nullptr;
}

std::unique_ptr<TagLib::IOStream> MemoryStream(const std::string& name,
                                               const TagLib::ByteVector& data) {
    return std::make_unique<NamedMemoryStream>(data, name);
}

AudioFile::~AudioFile() {
    // Assigning an empty FileRef drops the File in the destructor body, before any member, the
    // stream included, is destroyed.
    ref_ = TagLib::FileRef(); // the file must go before its stream
}

// Our own table of extensions comes first, since TagLib's knows neither ".mp+" nor ".mp2";
// other names go to TagLib's detection, which also looks at the content.
std::unique_ptr<AudioFile> AudioFile::Open(std::unique_ptr<TagLib::IOStream> stream, Read what,
                                           std::string& error) {
    if (!stream)
        return nullptr;
    std::unique_ptr<AudioFile> audio(new AudioFile);
    audio->stream_ = std::move(stream);
    TagLib::IOStream* s = audio->stream_.get();
    const std::string ext = ExtensionOf(s->name());
    // MP4 atoms that do not fit the stream's size stop the open before TagLib parses them.
    if (ReadsAsMp4(ext, *s) && !Mp4AtomsFitStream(*s)) {
        error = kMp4AtomsDoNotFit;
        return nullptr;
    }
    if (const Format* format = FormatByExtension(ext))
        audio->ref_ = TagLib::FileRef(format->make(s, what));
    else
        audio->ref_ =
            TagLib::FileRef(s, what == Read::TagsAndProperties, TagLib::AudioProperties::Average);
    // A piece stream that refused during parsing fails the open, even when TagLib produced a file.
    if (const auto* pieces = dynamic_cast<const PieceStream*>(s); pieces && pieces->refused()) {
        error = kClaimsTooMuch;
        return nullptr;
    }
    // The file is returned only when TagLib finds it valid and its format finds audio in it; a raw
    // ".aac" file gets its own message.
    if (!audio->ref_.isNull() && audio->ref_.file()->isValid()) {
        audio->format_ = &FormatOf(*audio->ref_.file());
        if (audio->format_->holdsAudio(*audio->ref_.file()))
            return audio;
    }
    error = ext == "aac" ? "raw AAC streams have no place for tags"
                         : "not an audio file that orvo can read";
    return nullptr;
}

const TagLib::ByteVector& AudioFile::memoryData() const {
    // Only for files opened on a memory stream, whose buffer holds the bytes of the last save.
    const auto* memory = dynamic_cast<const TagLib::ByteVectorStream*>(stream_.get());
    if (!memory)
        std::abort(); // opened on another stream
    return *const_cast<TagLib::ByteVectorStream*>(memory)->data();
}

std::string AudioFile::formatName() const {
    // A format may name itself from the file; otherwise its fixed name is used.
    return format_->nameOf ? format_->nameOf(file()) : format_->name;
}

AudioInfo ReadAudioInfo(const AudioFile& audio) {
    AudioInfo info;
    info.format = audio.formatName();
    if (const TagLib::AudioProperties* p = audio.file().audioProperties()) {
        info.durationMs = p->lengthInMilliseconds();
        info.bitrate = p->bitrate();
        info.sampleRate = p->sampleRate();
        info.channels = p->channels();
    }
    const TagLib::Tag* tag = audio.file().tag();
    if (!tag)
        return info;
    // Empty text fields and number fields that read 0 are left out of info.fields.
    for (const Field& field : AllFields()) {
        if (!field.number) {
            const TagLib::String text = CommonText(*tag, field);
            if (!text.isEmpty())
                info.fields[field.letter] = QString::fromStdString(text.to8Bit(true));
        } else if (const unsigned number = CommonNumber(*tag, field)) {
            info.fields[field.letter] = QString::number(number);
        }
    }
    return info;
}

std::vector<TagFields> ReadTags(const AudioFile& audio) {
    return audio.format().readTags(audio.file(), audio.formatName());
}

std::vector<TagBlock> DescribeTags(const AudioFile& audio) {
    std::vector<TagBlock> blocks;
    for (const TagFields& tag : ReadTags(audio)) {
        TagBlock block{tag.kind, {}};
        // For the Pictures kind only a count is shown: the number of entries in unsupportedData.
        if (tag.kind == "Pictures") {
            block.lines.push_back(std::to_string(tag.fields.unsupportedData().size()));
        } else {
            std::vector<std::string> keys;
            for (const auto& [key, values] : tag.fields)
                keys.push_back(key.to8Bit(true));
            // Ties keep the map's order. Each value becomes its own "KEY: value" line, and
            // unsupported entries follow as "(also …)".
            std::stable_sort(keys.begin(), keys.end(), PropertyBefore);
            for (const std::string& key : keys)
                for (const TagLib::String& v :
                     tag.fields[TagLib::String(key, TagLib::String::UTF8)])
                    block.lines.push_back(key + ": " + v.to8Bit(true));
            for (const TagLib::String& other : tag.fields.unsupportedData())
                block.lines.push_back("(also " + other.to8Bit(true) + ")");
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

} // namespace orvo
