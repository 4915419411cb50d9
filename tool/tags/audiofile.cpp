#include "tool/tags/audiofile.h"

#include "tool/base/paths.h"
#include "tool/tags/commontag.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

namespace orvo {

namespace {

using TagLib::AudioProperties;

// A memory stream that keeps the file's name, so that TagLib can tell its type by extension.
class NamedMemoryStream : public TagLib::ByteVectorStream {
public:
    NamedMemoryStream(const TagLib::ByteVector& data, std::string name)
        : ByteVectorStream(data), name_(std::move(name)) {}
    TagLib::FileName name() const override { return name_.c_str(); }

private:
    std::string name_;
};

using Factory = std::function<TagLib::File*(TagLib::IOStream*, bool)>;

template <typename T> Factory Make() {
    return
        [](TagLib::IOStream* s, bool props) { return new T(s, props, AudioProperties::Average); };
}

template <typename T> Factory MakeWithFrames() {
    return [](TagLib::IOStream* s, bool props) {
        return new T(s, TagLib::ID3v2::FrameFactory::instance(), props, AudioProperties::Average);
    };
}

// Our own table, since TagLib's knows neither ".mp+" nor ".mp2"; other names go to TagLib's
// detection, which also looks at the content.
const std::map<std::string, Factory>& Factories() {
    static const std::map<std::string, Factory> table = {
        {"mp3", MakeWithFrames<TagLib::MPEG::File>()},
        {"mp2", MakeWithFrames<TagLib::MPEG::File>()},
        {"flac", MakeWithFrames<TagLib::FLAC::File>()},
        {"mpc", Make<TagLib::MPC::File>()},
        {"mp+", Make<TagLib::MPC::File>()},
        {"mpp", Make<TagLib::MPC::File>()},
        {"ape", Make<TagLib::APE::File>()},
        {"wv", Make<TagLib::WavPack::File>()},
        {"opus", Make<TagLib::Ogg::Opus::File>()},
        {"m4a", Make<TagLib::MP4::File>()},
    };
    return table;
}

} // namespace

AudioFile::~AudioFile() {
    ref_ = TagLib::FileRef(); // the file must go before its stream
}

bool AudioFile::open(const std::string& path, bool readProperties, std::string& error) {
    const auto& table = Factories();
    const auto it = table.find(ExtensionOf(path));
    if (it != table.end())
        ref_ = TagLib::FileRef(it->second(stream_.get(), readProperties));
    else
        ref_ = TagLib::FileRef(stream_.get(), readProperties, AudioProperties::Average);
    // TagLib takes any file named .mp3 as MPEG, even one without a single audio frame.
    auto* mpeg = ref_.isNull() ? nullptr : dynamic_cast<TagLib::MPEG::File*>(ref_.file());
    if (ref_.isNull() || !ref_.file()->isValid() || (mpeg && mpeg->firstFrameOffset() < 0)) {
        error = ExtensionOf(path) == "aac"
                    ? "raw AAC streams have no tags that TagLib can read or write"
                    : "not an audio file of a type that TagLib can read";
        return false;
    }
    return true;
}

std::unique_ptr<AudioFile> AudioFile::OpenOnDisk(const std::string& path, bool readProperties,
                                                 bool writable, std::string& error,
                                                 const std::string& typeName) {
    std::unique_ptr<AudioFile> audio(new AudioFile);
    auto stream = std::make_unique<TagLib::FileStream>(path.c_str(), !writable);
    if (!stream->isOpen()) {
        error = "cannot open the file";
        return nullptr;
    }
    audio->stream_ = std::move(stream);
    if (!audio->open(typeName.empty() ? path : typeName, readProperties, error))
        return nullptr;
    return audio;
}

std::unique_ptr<AudioFile> AudioFile::OpenInMemory(const std::string& path,
                                                   const TagLib::ByteVector& data,
                                                   std::string& error) {
    std::unique_ptr<AudioFile> audio(new AudioFile);
    audio->stream_ = std::make_unique<NamedMemoryStream>(data, path);
    if (!audio->open(path, false, error))
        return nullptr;
    return audio;
}

std::unique_ptr<AudioFile> AudioFile::OpenOnStream(std::unique_ptr<TagLib::IOStream> stream,
                                                   const std::string& typeName,
                                                   std::string& error) {
    std::unique_ptr<AudioFile> audio(new AudioFile);
    audio->stream_ = std::move(stream);
    if (!audio->open(typeName, false, error))
        return nullptr;
    return audio;
}

const TagLib::ByteVector& AudioFile::memoryData() const {
    return *static_cast<TagLib::ByteVectorStream*>(stream_.get())->data();
}

std::string AudioFile::format() const {
    TagLib::File* f = ref_.file();
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(f)) {
        const auto* p = mpeg->audioProperties();
        return p && p->layer() != 3 ? "MP" + std::to_string(p->layer()) : "MP3";
    }
    if (dynamic_cast<TagLib::Ogg::Vorbis::File*>(f))
        return "Ogg Vorbis";
    if (dynamic_cast<TagLib::Ogg::Opus::File*>(f))
        return "Ogg Opus";
    if (dynamic_cast<TagLib::Ogg::Speex::File*>(f))
        return "Ogg Speex";
    if (dynamic_cast<TagLib::Ogg::FLAC::File*>(f))
        return "Ogg FLAC";
    if (dynamic_cast<TagLib::FLAC::File*>(f))
        return "FLAC";
    if (dynamic_cast<TagLib::MPC::File*>(f))
        return "Musepack";
    if (dynamic_cast<TagLib::APE::File*>(f))
        return "Monkey's Audio";
    if (dynamic_cast<TagLib::WavPack::File*>(f))
        return "WavPack";
    if (dynamic_cast<TagLib::MP4::File*>(f))
        return "MP4";
    const std::string ext = ExtensionOf(f->name());
    std::string upper = ext;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return upper.empty() ? "audio" : upper;
}

AudioLayout AudioFile::layout() const {
    TagLib::File* f = ref_.file();
    if (dynamic_cast<TagLib::MPEG::File*>(f))
        return AudioLayout::Mpeg;
    if (dynamic_cast<TagLib::Ogg::File*>(f))
        return AudioLayout::Ogg;
    if (dynamic_cast<TagLib::FLAC::File*>(f))
        return AudioLayout::Flac;
    if (dynamic_cast<TagLib::MPC::File*>(f))
        return AudioLayout::Musepack;
    if (dynamic_cast<TagLib::WavPack::File*>(f))
        return AudioLayout::WavPack;
    if (dynamic_cast<TagLib::APE::File*>(f))
        return AudioLayout::MonkeysAudio;
    if (dynamic_cast<TagLib::MP4::File*>(f))
        return AudioLayout::Mp4;
    if (dynamic_cast<TagLib::RIFF::WAV::File*>(f))
        return AudioLayout::Wav;
    if (dynamic_cast<TagLib::RIFF::AIFF::File*>(f))
        return AudioLayout::Aiff;
    return AudioLayout::Unknown;
}

AudioInfo ReadAudioInfo(const AudioFile& audio) {
    AudioInfo info;
    info.format = audio.format();
    if (const AudioProperties* p = audio.file().audioProperties()) {
        info.durationMs = p->lengthInMilliseconds();
        info.bitrate = p->bitrate();
        info.sampleRate = p->sampleRate();
        info.channels = p->channels();
    }
    const TagLib::Tag* tag = audio.file().tag();
    if (!tag)
        return info;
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

namespace {

// Tag::properties() is not virtual in this TagLib: each kind of tag must be asked as itself.
TagLib::PropertyMap PropertiesOf(const TagLib::Tag* tag) {
    if (auto* t = dynamic_cast<const TagLib::ID3v2::Tag*>(tag))
        return t->properties();
    if (auto* t = dynamic_cast<const TagLib::ID3v1::Tag*>(tag))
        return t->properties();
    if (auto* t = dynamic_cast<const TagLib::APE::Tag*>(tag))
        return t->properties();
    if (auto* t = dynamic_cast<const TagLib::Ogg::XiphComment*>(tag))
        return t->properties();
    if (auto* t = dynamic_cast<const TagLib::MP4::Tag*>(tag))
        return t->properties();
    return tag->properties();
}

std::string Id3v2Kind(TagLib::ID3v2::Tag* tag) {
    return "ID3v2." + std::to_string(tag->header()->majorVersion());
}

} // namespace

std::vector<TagFields> ReadTags(const AudioFile& audio) {
    std::vector<TagFields> tags;
    TagLib::File* f = &audio.file();
    const auto add = [&tags](const std::string& kind, TagLib::PropertyMap fields) {
        if (!fields.isEmpty() || !fields.unsupportedData().isEmpty())
            tags.push_back({kind, std::move(fields)});
    };
    const auto addTag = [&add](const std::string& kind, const TagLib::Tag* tag) {
        if (tag)
            add(kind, PropertiesOf(tag));
    };
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(f)) {
        if (mpeg->hasID3v2Tag())
            addTag(Id3v2Kind(mpeg->ID3v2Tag()), mpeg->ID3v2Tag());
        addTag("APEv2", mpeg->hasAPETag() ? mpeg->APETag() : nullptr);
        addTag("ID3v1", mpeg->hasID3v1Tag() ? mpeg->ID3v1Tag() : nullptr);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f)) {
        addTag("Vorbis comment", flac->hasXiphComment() ? flac->xiphComment() : nullptr);
        if (flac->hasID3v2Tag())
            addTag(Id3v2Kind(flac->ID3v2Tag()), flac->ID3v2Tag());
        addTag("ID3v1", flac->hasID3v1Tag() ? flac->ID3v1Tag() : nullptr);
        TagLib::PropertyMap pictures;
        for (const TagLib::FLAC::Picture* p : flac->pictureList())
            pictures.unsupportedData().append(p->mimeType());
        add("Pictures", std::move(pictures));
    } else if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(f)) {
        addTag("APEv2", mpc->hasAPETag() ? mpc->APETag() : nullptr);
        addTag("ID3v1", mpc->hasID3v1Tag() ? mpc->ID3v1Tag() : nullptr);
    } else if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(f)) {
        addTag("APEv2", wv->hasAPETag() ? wv->APETag() : nullptr);
        addTag("ID3v1", wv->hasID3v1Tag() ? wv->ID3v1Tag() : nullptr);
    } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(f)) {
        addTag("APEv2", ape->hasAPETag() ? ape->APETag() : nullptr);
        addTag("ID3v1", ape->hasID3v1Tag() ? ape->ID3v1Tag() : nullptr);
    } else if (dynamic_cast<TagLib::Ogg::File*>(f)) {
        if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(f->tag())) {
            TagLib::PropertyMap fields = xiph->properties();
            for (size_t i = 0; i < xiph->pictureList().size(); ++i)
                fields.unsupportedData().append("METADATA_BLOCK_PICTURE");
            add("Vorbis comment", std::move(fields));
        }
    } else if (f->tag()) {
        add(audio.format() + " tag", f->properties()); // File's, unlike Tag's, is virtual
    }
    return tags;
}

std::vector<TagBlock> DescribeTags(const AudioFile& audio) {
    std::vector<TagBlock> blocks;
    for (const TagFields& tag : ReadTags(audio)) {
        TagBlock block{tag.kind, {}};
        if (tag.kind == "Pictures") {
            block.lines.push_back(std::to_string(tag.fields.unsupportedData().size()));
        } else {
            for (const auto& [key, values] : tag.fields)
                for (const TagLib::String& v : values)
                    block.lines.push_back(key.to8Bit(true) + ": " + v.to8Bit(true));
            for (const TagLib::String& other : tag.fields.unsupportedData())
                block.lines.push_back("(also " + other.to8Bit(true) + ")");
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

} // namespace orvo
