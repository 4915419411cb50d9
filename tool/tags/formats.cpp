// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tags/formats.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <type_traits>
#include <utility>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/itfile.h>
#include <taglib/modfile.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/s3mfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include <taglib/xmfile.h>

#include "tool/audio/id3v2.h"
#include "tool/base/paths.h"
#include "tool/tags/id3v2.h"
#include "tool/tags/streamreader.h"
#include "tool/tags/tagkinds.h"

namespace orvo {

namespace {

using TagLib::File;

template <typename T> TagLib::File* Make(TagLib::IOStream* s, Read p) {
    return new T(s, p == Read::TagsAndProperties, TagLib::AudioProperties::Average);
}

template <typename T> TagLib::File* MakeWithFrames(TagLib::IOStream* s, Read p) {
    return new T(s, TagLib::ID3v2::FrameFactory::instance(), p == Read::TagsAndProperties,
                 TagLib::AudioProperties::Average);
}

template <typename Stream>
void WritePatches(Stream& stream, const std::vector<FilePatch>& patches) {
    for (const FilePatch& p : patches) {
        stream.seek(long(p.offset));
        stream.writeBlock(TagLib::ByteVector(reinterpret_cast<const char*>(p.bytes.data()),
                                             static_cast<unsigned int>(p.bytes.size())));
    }
}

// A stream that reads as its file would with the size fields `patches` written, and writes them
// the first time anything is written: a file that is only read, or not saved, keeps its bytes.
class MendingStream : public TagLib::IOStream {
public:
    MendingStream(TagLib::IOStream& inner, std::vector<FilePatch> patches)
        : inner_(inner), patches_(std::move(patches)) {}
    TagLib::FileName name() const override { return inner_.name(); }
    TagLib::ByteVector readBlock(unsigned long length) override {
        const long at = inner_.tell();
        TagLib::ByteVector data = inner_.readBlock(length);
        for (const FilePatch& p : patches_)
            for (size_t i = 0; i < p.bytes.size(); ++i)
                if (at >= 0 && p.offset + i >= uint64_t(at) &&
                    p.offset + i - uint64_t(at) < data.size())
                    data[static_cast<unsigned int>(p.offset + i - uint64_t(at))] = char(p.bytes[i]);
        return data;
    }
    void writeBlock(const TagLib::ByteVector& data) override {
        commit();
        inner_.writeBlock(data);
    }
    void insert(const TagLib::ByteVector& data, unsigned long start,
                unsigned long replace) override {
        commit();
        inner_.insert(data, start, replace);
    }
    void removeBlock(unsigned long start, unsigned long length) override {
        commit();
        inner_.removeBlock(start, length);
    }
    bool readOnly() const override { return inner_.readOnly(); }
    bool isOpen() const override { return inner_.isOpen(); }
    void seek(long offset, Position p) override { inner_.seek(offset, p); }
    void clear() override { inner_.clear(); }
    long tell() const override { return inner_.tell(); }
    long length() override { return inner_.length(); }
    void truncate(long length) override {
        commit();
        inner_.truncate(length);
    }

private:
    void commit() {
        const long at = inner_.tell();
        WritePatches(inner_, patches_);
        patches_.clear();
        inner_.seek(at);
    }

    TagLib::IOStream& inner_;
    std::vector<FilePatch> patches_;
};

// Holds the mending stream of a file, made before the file and removed after it.
class HeldStream {
protected:
    explicit HeldStream(std::unique_ptr<TagLib::IOStream> stream) : held_(std::move(stream)) {}
    std::unique_ptr<TagLib::IOStream> held_;
};

template <typename T> class MendedFile : private HeldStream, public T {
public:
    MendedFile(std::unique_ptr<MendingStream> stream, Read p)
        : HeldStream(std::move(stream)),
          T(held_.get(), p == Read::TagsAndProperties, TagLib::AudioProperties::Average) {}
};

// WAV and AIFF written as a stream are read with the sizes that make their sound chunk run to
// the end of the file (guard.h, MendStreamedSizes), so that TagLib places a new tag after the
// sound and sizes the form to hold both.
template <typename T> TagLib::File* MakeMended(TagLib::IOStream* s, Read p) {
    std::vector<FilePatch> patches = MendStreamedSizes(StreamLength(*s), StreamReader(*s));
    s->seek(0);
    if (patches.empty())
        return new T(s, p == Read::TagsAndProperties, TagLib::AudioProperties::Average);
    return new MendedFile<T>(std::make_unique<MendingStream>(*s, std::move(patches)), p);
}

template <typename T> bool Is(const File& f) {
    return dynamic_cast<const T*>(&f) != nullptr;
}

bool Any(const File&) {
    return true;
}

bool HoldsAudio(File&) {
    return true;
}

// TagLib takes any file named .mp3 as MPEG, even one without a single audio frame.
bool HoldsMpegFrames(File& f) {
    return static_cast<TagLib::MPEG::File&>(f).firstFrameOffset() >= 0;
}

std::string MpegName(const File& f) {
    const auto* p = static_cast<const TagLib::MPEG::File&>(f).audioProperties();
    return p && p->layer() != 3 ? "MP" + std::to_string(p->layer()) : "MP3";
}

// Formats without a name of their own are named by their extension: "WAV", "AIF".
std::string ExtensionName(const File& f) {
    std::string upper = ExtensionOf(f.name());
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return upper.empty() ? "audio" : upper;
}

// Gathers the tags of a file that hold anything.
class TagList {
public:
    void add(const std::string& kind, TagLib::PropertyMap fields) {
        if (!fields.isEmpty() || !fields.unsupportedData().isEmpty())
            tags_.push_back({kind, std::move(fields)});
    }
    // Tag::properties() is not virtual in this TagLib: each kind of tag is asked as itself.
    void add(const TagLib::Tag* tag) {
        if (tag)
            add(KindOf(*tag).name(*tag), KindOf(*tag).properties(*tag));
    }
    std::vector<TagFields> take() { return std::move(tags_); }

private:
    std::vector<TagFields> tags_;
};

template <typename T> TagLib::Tag* ApeOf(T& f) {
    return f.hasAPETag() ? f.APETag() : nullptr;
}
template <typename T> TagLib::Tag* Id3v1Of(T& f) {
    return f.hasID3v1Tag() ? f.ID3v1Tag() : nullptr;
}
template <typename T> TagLib::ID3v2::Tag* Id3v2Of(T& f) {
    return f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr;
}

// MP3: ID3v2 first; existing APEv2 and ID3v1 tags are kept in step.

std::vector<TagFields> MpegTags(File& file, const std::string&) {
    auto& f = static_cast<TagLib::MPEG::File&>(file);
    TagList tags;
    tags.add(Id3v2Of(f));
    tags.add(ApeOf(f));
    tags.add(Id3v1Of(f));
    return tags.take();
}

TagTargets MpegTargets(File& file, NewTag) {
    auto& f = static_cast<TagLib::MPEG::File&>(file);
    const bool created = !f.hasID3v2Tag();
    TagTargets t{f.ID3v2Tag(true), created, {}};
    for (TagLib::Tag* other : {ApeOf(f), Id3v1Of(f)})
        if (other)
            t.others.push_back(other);
    return t;
}

bool RemoveMpegTags(File& file, Removal removal) {
    auto& f = static_cast<TagLib::MPEG::File&>(file);
    return f.strip(removal == Removal::Id3v2Only ? int(TagLib::MPEG::File::ID3v2)
                                                 : int(TagLib::MPEG::File::AllTags));
}

bool SaveMpeg(File& file, unsigned version) {
    auto& f = static_cast<TagLib::MPEG::File&>(file);
    int tags = TagLib::MPEG::File::ID3v2;
    if (f.hasAPETag())
        tags |= TagLib::MPEG::File::APE;
    if (f.hasID3v1Tag())
        tags |= TagLib::MPEG::File::ID3v1;
    if (version == 3)
        KeepId3v23Frames(*f.ID3v2Tag());
    return f.save(tags, TagLib::File::StripNone,
                  version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                  TagLib::File::DoNotDuplicate);
}

// FLAC: the Vorbis comment first; ID3v2 and ID3v1 tags, which other programs add, kept in step.

std::vector<TagFields> FlacTags(File& file, const std::string&) {
    auto& f = static_cast<TagLib::FLAC::File&>(file);
    TagList tags;
    tags.add(f.hasXiphComment() ? f.xiphComment() : nullptr);
    tags.add(Id3v2Of(f));
    tags.add(Id3v1Of(f));
    TagLib::PropertyMap pictures;
    for (const TagLib::FLAC::Picture* p : f.pictureList())
        pictures.unsupportedData().append(p->mimeType());
    tags.add("Pictures", std::move(pictures));
    return tags.take();
}

TagTargets FlacTargets(File& file, NewTag) {
    auto& f = static_cast<TagLib::FLAC::File&>(file);
    const bool created = !f.hasXiphComment();
    TagTargets t{f.xiphComment(true), created, {}};
    for (TagLib::Tag* other : {static_cast<TagLib::Tag*>(Id3v2Of(f)), Id3v1Of(f)})
        if (other)
            t.others.push_back(other);
    return t;
}

bool RemoveFlacTags(File& file, Removal removal) {
    auto& f = static_cast<TagLib::FLAC::File&>(file);
    const bool all = removal == Removal::AllTags;
    f.strip(all ? int(TagLib::FLAC::File::AllTags) : int(TagLib::FLAC::File::ID3v2));
    if (all)
        f.removePictures();
    return f.save();
}

// TrueAudio: ID3v2 first; an existing ID3v1 tag is kept in step. TagLib writes ID3v2.4 only.

std::vector<TagFields> TtaTags(File& file, const std::string&) {
    auto& f = static_cast<TagLib::TrueAudio::File&>(file);
    TagList tags;
    tags.add(Id3v2Of(f));
    tags.add(Id3v1Of(f));
    return tags.take();
}

TagTargets TtaTargets(File& file, NewTag) {
    auto& f = static_cast<TagLib::TrueAudio::File&>(file);
    TagTargets t{f.ID3v2Tag(true), !f.hasID3v2Tag(), {}};
    if (TagLib::Tag* id3v1 = Id3v1Of(f))
        t.others.push_back(id3v1);
    return t;
}

bool RemoveTtaTags(File& file, Removal removal) {
    auto& f = static_cast<TagLib::TrueAudio::File&>(file);
    f.strip(removal == Removal::Id3v2Only ? int(TagLib::TrueAudio::File::ID3v2)
                                          : int(TagLib::TrueAudio::File::AllTags));
    return f.save();
}

// Musepack, WavPack and Monkey's Audio: APEv2, with an ID3v1 tag kept in step. Musepack keeps
// or gets ID3v1 unless it has APEv2 or is asked for it.

template <typename T> std::vector<TagFields> ApeTags(File& file, const std::string&) {
    auto& f = static_cast<T&>(file);
    TagList tags;
    tags.add(ApeOf(f));
    tags.add(Id3v1Of(f));
    return tags.take();
}

template <typename T> TagTargets ApeTargets(File& file, NewTag newTag) {
    auto& f = static_cast<T&>(file);
    const bool hadApe = f.hasAPETag();
    if (!hadApe && newTag == NewTag::Usual && std::is_same_v<T, TagLib::MPC::File>)
        return {f.ID3v1Tag(true), false, {}};
    TagTargets t{f.APETag(true), !hadApe, {}};
    if (TagLib::Tag* id3v1 = Id3v1Of(f))
        t.others.push_back(id3v1);
    return t;
}

// Tags TagLib does not see where other programs leave them: an ID3v2 tag in front of the audio,
// and an ID3v1 tag written before the APEv2 tag, which is at the end once that is gone.
void RemoveUnseenTags(File& file, Removal removal) {
    file.seek(0);
    const TagLib::ByteVector head = file.readBlock(10);
    const size_t id3v2 =
        Id3v2ClaimedEnd(Bytes(reinterpret_cast<const unsigned char*>(head.data()), head.size()));
    if (id3v2 > 0 && long(id3v2) < file.length())
        file.removeBlock(0, id3v2);
    if (removal == Removal::Id3v2Only || file.length() < 128)
        return;
    file.seek(-128, File::End);
    if (file.readBlock(3) == "TAG")
        file.removeBlock(file.length() - 128, 128);
}

template <typename T> bool RemoveApeTags(File& file, Removal removal) {
    auto& f = static_cast<T&>(file);
    if (removal == Removal::AllTags) {
        f.strip();
        if (!f.save())
            return false;
    }
    RemoveUnseenTags(file, removal);
    return true;
}

// Ogg: the Vorbis comment, with its pictures.

template <typename T> std::vector<TagFields> OggTags(File& file, const std::string&) {
    TagLib::Ogg::XiphComment* xiph = static_cast<T&>(file).tag();
    TagList tags;
    TagLib::PropertyMap fields = xiph->properties();
    for (size_t i = 0; i < xiph->pictureList().size(); ++i)
        fields.unsupportedData().append("METADATA_BLOCK_PICTURE");
    tags.add(KindOf(*xiph).name(*xiph), std::move(fields));
    return tags.take();
}

// Ogg FLAC: TagLib's save clears the comment block's "last block" flag; it is set again at once
// where the comment was the last block (guard.h, MendOggFlacChain).
bool SaveOggFlac(File& file, unsigned) {
    if (!file.save())
        return false;
    WritePatches(file, MendOggFlacChain(StreamLength(file), StreamReader(file)));
    return true;
}

template <typename T> bool RemoveOggTags(File& file, Removal removal) {
    if (removal == Removal::Id3v2Only)
        return true;
    TagLib::Ogg::XiphComment* xiph = static_cast<T&>(file).tag();
    xiph->removeAllFields();
    xiph->removeAllPictures();
    return std::is_same_v<T, TagLib::Ogg::FLAC::File> ? SaveOggFlac(file, 0) : file.save();
}

// MP4 and the formats TagLib knows only in general: the one tag TagLib gives.

std::vector<TagFields> FileTags(File& file, const std::string& formatName) {
    TagList tags;
    if (file.tag())
        tags.add(formatName + " tag", file.properties()); // File's, unlike Tag's, is virtual
    return tags.take();
}

TagTargets FileTargets(File& file, NewTag) {
    return {file.tag(), false, {}};
}

bool RemoveMp4Tags(File& file, Removal removal) {
    return removal == Removal::Id3v2Only || static_cast<TagLib::MP4::File&>(file).strip();
}

bool RemoveFileTags(File& file, Removal removal) {
    if (removal == Removal::Id3v2Only || !file.tag())
        return true;
    file.setProperties(TagLib::PropertyMap());
    // Pictures, ratings and frames TagLib does not know are no properties; they go too.
    if (auto* id3v2 = dynamic_cast<TagLib::ID3v2::Tag*>(file.tag())) {
        const std::vector<TagLib::ID3v2::Frame*> frames(id3v2->frameList().begin(),
                                                        id3v2->frameList().end());
        for (TagLib::ID3v2::Frame* frame : frames)
            id3v2->removeFrame(frame);
    }
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(&file))
        wav->strip(); // and every chunk of the INFO list
    return file.save();
}

bool SaveFile(File& file, unsigned) {
    return file.save();
}

// XM: TagLib 1.13 looks for each instrument right after the previous one's sample headers, not
// after its samples, and so writes names into the samples. The title and the comment's lines
// are written here into the fields the module's own structure shows (guard.h,
// FindModuleFields), in the order TagLib reads them: instrument names, then sample names.
bool SaveXm(File& file, unsigned) {
    const auto fields = FindModuleFields(StreamLength(file), StreamReader(file));
    if (!fields)
        return false;
    const TagLib::Tag& tag = *file.tag();
    const TagLib::StringList lines = tag.comment().split("\n");
    unsigned int line = 0;
    std::vector<FilePatch> patches;
    for (const ModuleField& f : *fields) {
        const bool title = f.kind == ModuleField::Kind::Title;
        TagLib::ByteVector text = title                 ? tag.title().data(TagLib::String::Latin1)
                                  : line < lines.size() ? lines[line].data(TagLib::String::Latin1)
                                                        : TagLib::ByteVector();
        line += title ? 0 : 1;
        text.resize(static_cast<unsigned int>(f.length), '\0');
        patches.push_back({f.offset, std::vector<unsigned char>(text.begin(), text.end())});
    }
    WritePatches(file, patches);
    return true;
}

bool RemoveXmTags(File& file, Removal removal) {
    if (removal == Removal::Id3v2Only)
        return true;
    file.setProperties(TagLib::PropertyMap());
    return SaveXm(file, 0);
}

namespace Mpeg = TagLib::MPEG;
namespace Ogg = TagLib::Ogg;

// clang-format off
const Format kFormats[] = {
    {"MP3", MpegName, {"mp3", "mp2"}, MakeWithFrames<Mpeg::File>, Is<Mpeg::File>, HoldsMpegFrames,
     AudioLayout::Mpeg, MpegTags, MpegTargets, RemoveMpegTags, SaveMpeg},
    {"Ogg Vorbis", nullptr, {}, Make<Ogg::Vorbis::File>, Is<Ogg::Vorbis::File>, HoldsAudio,
     AudioLayout::Ogg, OggTags<Ogg::Vorbis::File>, FileTargets, RemoveOggTags<Ogg::Vorbis::File>,
     SaveFile},
    {"Ogg Opus", nullptr, {"opus"}, Make<Ogg::Opus::File>, Is<Ogg::Opus::File>, HoldsAudio,
     AudioLayout::Ogg, OggTags<Ogg::Opus::File>, FileTargets, RemoveOggTags<Ogg::Opus::File>,
     SaveFile},
    {"Ogg Speex", nullptr, {}, Make<Ogg::Speex::File>, Is<Ogg::Speex::File>, HoldsAudio,
     AudioLayout::Ogg, OggTags<Ogg::Speex::File>, FileTargets, RemoveOggTags<Ogg::Speex::File>,
     SaveFile},
    {"Ogg FLAC", nullptr, {}, Make<Ogg::FLAC::File>, Is<Ogg::FLAC::File>, HoldsAudio,
     AudioLayout::Ogg, OggTags<Ogg::FLAC::File>, FileTargets, RemoveOggTags<Ogg::FLAC::File>,
     SaveOggFlac},
    {"FLAC", nullptr, {"flac"}, MakeWithFrames<TagLib::FLAC::File>, Is<TagLib::FLAC::File>,
     HoldsAudio, AudioLayout::Flac, FlacTags, FlacTargets, RemoveFlacTags, SaveFile},
    {"Musepack", nullptr, {"mpc", "mp+", "mpp"}, Make<TagLib::MPC::File>, Is<TagLib::MPC::File>,
     HoldsAudio, AudioLayout::Musepack, ApeTags<TagLib::MPC::File>,
     ApeTargets<TagLib::MPC::File>, RemoveApeTags<TagLib::MPC::File>, SaveFile},
    {"Monkey's Audio", nullptr, {"ape"}, Make<TagLib::APE::File>, Is<TagLib::APE::File>,
     HoldsAudio, AudioLayout::MonkeysAudio, ApeTags<TagLib::APE::File>,
     ApeTargets<TagLib::APE::File>, RemoveApeTags<TagLib::APE::File>, SaveFile},
    {"WavPack", nullptr, {"wv"}, Make<TagLib::WavPack::File>, Is<TagLib::WavPack::File>,
     HoldsAudio, AudioLayout::WavPack, ApeTags<TagLib::WavPack::File>,
     ApeTargets<TagLib::WavPack::File>, RemoveApeTags<TagLib::WavPack::File>, SaveFile},
    {"MP4", nullptr, {"m4a"}, Make<TagLib::MP4::File>, Is<TagLib::MP4::File>, HoldsAudio,
     AudioLayout::Mp4, FileTags, FileTargets, RemoveMp4Tags, SaveFile},
    {"WAV", ExtensionName, {"wav"}, MakeMended<TagLib::RIFF::WAV::File>,
     Is<TagLib::RIFF::WAV::File>, HoldsAudio, AudioLayout::Wav, FileTags, FileTargets,
     RemoveFileTags, SaveFile},
    {"AIFF", ExtensionName, {"aif", "aiff", "aifc"}, MakeMended<TagLib::RIFF::AIFF::File>,
     Is<TagLib::RIFF::AIFF::File>, HoldsAudio, AudioLayout::Aiff, FileTags, FileTargets,
     RemoveFileTags, SaveFile},
    {"TrueAudio", nullptr, {"tta"}, MakeWithFrames<TagLib::TrueAudio::File>,
     Is<TagLib::TrueAudio::File>, HoldsAudio, AudioLayout::TrueAudio, TtaTags, TtaTargets,
     RemoveTtaTags, SaveFile},
    {"WMA", ExtensionName, {"wma", "asf"}, Make<TagLib::ASF::File>, Is<TagLib::ASF::File>,
     HoldsAudio, AudioLayout::Asf, FileTags, FileTargets, RemoveFileTags, SaveFile},
    {"MOD", ExtensionName, {"mod", "module", "nst", "wow"}, Make<TagLib::Mod::File>,
     Is<TagLib::Mod::File>, HoldsAudio, AudioLayout::Module, FileTags, FileTargets,
     RemoveFileTags, SaveFile},
    {"S3M", nullptr, {"s3m"}, Make<TagLib::S3M::File>, Is<TagLib::S3M::File>, HoldsAudio,
     AudioLayout::Module, FileTags, FileTargets, RemoveFileTags, SaveFile},
    {"XM", nullptr, {"xm"}, Make<TagLib::XM::File>, Is<TagLib::XM::File>, HoldsAudio,
     AudioLayout::Module, FileTags, FileTargets, RemoveXmTags, SaveXm},
    {"IT", nullptr, {"it"}, Make<TagLib::IT::File>, Is<TagLib::IT::File>, HoldsAudio,
     AudioLayout::Module, FileTags, FileTargets, RemoveFileTags, SaveFile},
    // Any other audio TagLib reads; orvo cannot check that a change leaves its audio intact.
    {"audio", ExtensionName, {}, nullptr, Any, HoldsAudio, AudioLayout::Unknown, FileTags,
     FileTargets, RemoveFileTags, SaveFile},
};
// clang-format on

} // namespace

const Format& FormatOf(const TagLib::File& file) {
    return *std::find_if(std::begin(kFormats), std::end(kFormats),
                         [&file](const Format& f) { return f.is(file); });
}

const Format* FormatByExtension(const std::string& ext) {
    for (const Format& f : kFormats)
        if (std::find(f.extensions.begin(), f.extensions.end(), ext) != f.extensions.end())
            return &f;
    return nullptr;
}

} // namespace orvo
