// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tags/keptframes.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>

#include "tool/base/bytes.h"
#include "tool/names/fields.h"
#include "tool/tags/formats.h"
#include "tool/tags/streamreader.h"

namespace orvo {

namespace {

const unsigned char* At(const std::string& data, size_t i) {
    return reinterpret_cast<const unsigned char*>(data.data()) + i;
}

// The ID3 chunk among the chunks of a RIFF (sizes little-endian) or IFF (big-endian) file, each
// chunk padded to an even length.
std::optional<Id3v2Frames> FindId3Chunk(AudioLayout layout, const Fetch& read) {
    const std::string head = read(0, 12);
    const bool riff = layout == AudioLayout::Wav;
    if (head.size() < 12 || head.substr(0, 4) != (riff ? "RIFF" : "FORM"))
        return std::nullopt;
    uint64_t at = 12;
    for (int chunks = 0; chunks < 100000; ++chunks) {
        const std::string chunk = read(at, 8);
        if (chunk.size() < 8)
            return std::nullopt;
        const uint64_t size = riff ? Le32(At(chunk, 4)) : Be32(At(chunk, 4));
        if (chunk.substr(0, 4) == "ID3 " || chunk.substr(0, 4) == "id3 ") {
            const std::string tag = read(at + 8, size);
            return ReadId3v2Frames(Bytes(At(tag, 0), tag.size()));
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// The text a COMM or TXXX frame begins with after its encoding (and the comment's language), in
// capitals, as TagLib names the property of a user text frame.
std::string Description(std::string_view id, std::string_view content) {
    if (content.empty())
        return {};
    const unsigned char encoding = static_cast<unsigned char>(content[0]);
    std::string_view text = content.substr(std::min<size_t>(id == "COMM" ? 4 : 1, content.size()));
    size_t end = 0;
    if (encoding == 1 || encoding == 2) {
        while (end + 1 < text.size() && (text[end] != '\0' || text[end + 1] != '\0'))
            end += 2;
    } else {
        end = std::min(text.find('\0'), text.size());
    }
    const TagLib::String::Type type = encoding == 1   ? TagLib::String::UTF16
                                      : encoding == 2 ? TagLib::String::UTF16BE
                                      : encoding == 3 ? TagLib::String::UTF8
                                                      : TagLib::String::Latin1;
    const TagLib::ByteVector bytes(text.data(), static_cast<unsigned>(std::min(end, text.size())));
    return TagLib::String(bytes, type).upper().to8Bit(true);
}

// Which frames `named` covers. The comment field stands for the comments without a description,
// or for every comment when each has one, as the edit takes them: judged by the old tag `old`,
// also for the frames TagLib holds after the edit.
std::vector<bool> NamedFrames(const std::vector<Id3v2Frame>& frames,
                              const std::vector<Id3v2Frame>& old,
                              const std::set<std::string>& named) {
    const bool plainComment = std::any_of(old.begin(), old.end(), [](const Id3v2Frame& f) {
        return f.id == "COMM" && Description(f.id, f.content).empty();
    });
    std::vector<bool> covered;
    for (const Id3v2Frame& f : frames)
        covered.push_back(FrameNamed(f.id, f.content, named) ||
                          (f.id == "COMM" && !plainComment && named.count(FieldOf('C').property)));
    return covered;
}

// A frame TagLib writes as it was read: its data as the file held it.
class RawFrame : public TagLib::ID3v2::Frame {
public:
    explicit RawFrame(const Id3v2Frame& frame)
        : Frame(TagLib::ByteVector(frame.id.data(), 4)),
          content_(frame.content.data(), static_cast<unsigned>(frame.content.size())) {}
    TagLib::String toString() const override { return {}; }
    // TagLib writes the tag without it.
    void leaveOut() { header()->setTagAlterPreservation(true); }

protected:
    void parseFields(const TagLib::ByteVector&) override {}
    TagLib::ByteVector renderFields() const override { return content_; }

private:
    TagLib::ByteVector content_;
};

// A frame of an ID3v2.3 or ID3v2.4 tag as TagLib reads it, from the frame's data with its
// flags undone. A frame still compressed, encrypted or grouped TagLib is to leave out of what
// it writes, so that the check of the new tag names it rather than it being written wrongly.
TagLib::ID3v2::Frame* MakeFrame(const Id3v2Frame& raw, const TagLib::ID3v2::Header& header) {
    if (raw.packed) {
        auto* frame = new RawFrame(raw);
        frame->leaveOut();
        return frame;
    }
    TagLib::ByteVector data(raw.id.data(), 4);
    const auto size = static_cast<unsigned>(raw.content.size());
    TagLib::ByteVector sizeBytes(4, '\0');
    if (header.majorVersion() == 4)
        PutSynchsafe28(reinterpret_cast<unsigned char*>(sizeBytes.data()), size);
    else
        sizeBytes = TagLib::ByteVector::fromUInt(size);
    data.append(sizeBytes);
    data.append(TagLib::ByteVector(2, '\0'));
    data.append(TagLib::ByteVector(raw.content.data(), size));
    TagLib::ID3v2::Frame* frame =
        TagLib::ID3v2::FrameFactory::instance()->createFrame(data, &header);
    return frame ? frame : new RawFrame(raw);
}

// The tag's frames, as plain pointers: a copy of TagLib's own list would share its deleting of
// them.
std::vector<TagLib::ID3v2::Frame*> FramesOf(const TagLib::ID3v2::Tag& tag) {
    return std::vector<TagLib::ID3v2::Frame*>(tag.frameList().begin(), tag.frameList().end());
}

std::string ContentOf(TagLib::ID3v2::Frame* frame) {
    const TagLib::ByteVector data = frame->render();
    const unsigned header = 10; // in ID3v2.3 and ID3v2.4
    return data.size() > header ? std::string(data.data() + header, data.size() - header)
                                : std::string();
}

// Frames that hold text begin with its encoding, which another version may write anew.
bool HoldsText(std::string_view id) {
    static constexpr std::string_view kText[] = {"COMM", "USLT", "APIC", "GEOB", "SYLT",
                                                 "USER", "WXXX", "IPLS", "COMR", "OWNE"};
    return id.starts_with('T') ||
           std::find(std::begin(kText), std::end(kText), id) != std::end(kText);
}

// The id a frame has in a tag of `version`; empty when that version has no room for it.
std::string IdIn(const std::string& id, int version) {
    static constexpr std::string_view kOnlyIn3[] = {"EQUA", "RVAD", "TIME", "TRDA", "TSIZ", "TDAT"};
    static constexpr std::string_view kOnlyIn4[] = {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN",
                                                    "TDRL", "TDTG", "TMOO", "TPRO", "TSST"};
    static constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {
        {"TORY", "TDOR"}, {"TYER", "TDRC"}, {"IPLS", "TIPL"}};
    const bool gone =
        version == 4
            ? std::find(std::begin(kOnlyIn3), std::end(kOnlyIn3), id) != std::end(kOnlyIn3)
            : std::find(std::begin(kOnlyIn4), std::end(kOnlyIn4), id) != std::end(kOnlyIn4);
    if (gone)
        return {};
    for (const auto& [three, four] : kRenamed)
        if (id == (version == 4 ? three : four))
            return std::string(version == 4 ? four : three);
    return version == 3 && id == "TMCL" ? "IPLS" : id;
}

// Whether a frame can go into a tag of `version` as the file held it: into one of its own
// version always; into another when that version has it under the same id and any text in it is
// in an encoding both versions know (Latin-1, UTF-16 with a byte order mark).
bool Portable(const Id3v2Frame& frame, int from, int version) {
    if (from == version)
        return true;
    if (IdIn(frame.id, version) != frame.id)
        return false;
    return !HoldsText(frame.id) || frame.content[0] == '\0' || frame.content[0] == '\1';
}

// The ids whose frames the options do not name all go back as the file held them; frames of
// other ids are left to TagLib's conversion.
std::set<std::string> IdsPutBack(const Id3v2Frames& raw, const std::vector<bool>& rawNamed,
                                 int version) {
    std::set<std::string> all, converted;
    for (size_t i = 0; i < raw.frames.size(); ++i) {
        if (rawNamed[i] || raw.frames[i].content.empty())
            continue;
        all.insert(raw.frames[i].id);
        if (!Portable(raw.frames[i], raw.version, version))
            converted.insert(raw.frames[i].id);
    }
    for (const std::string& id : converted)
        all.erase(id);
    return all;
}

} // namespace

Fetch FetchOf(const ReadAt& read, uint64_t size) {
    return [&read, size](uint64_t offset, uint64_t length) {
        if (offset >= size)
            return std::string();
        std::string out(size_t(std::min(length, size - offset)), '\0');
        return read(offset, reinterpret_cast<unsigned char*>(out.data()), out.size())
                   ? out
                   : std::string();
    };
}

std::optional<Id3v2Frames> FindId3v2Frames(AudioLayout layout, uint64_t size, const ReadAt& at) {
    const Fetch read = FetchOf(at, size);
    if (layout == AudioLayout::Wav || layout == AudioLayout::Aiff)
        return FindId3Chunk(layout, read);
    if (layout != AudioLayout::Mpeg && layout != AudioLayout::Flac &&
        layout != AudioLayout::TrueAudio)
        return std::nullopt;
    const std::string head = read(0, 10);
    const size_t end = Id3v2ClaimedEnd(Bytes(At(head, 0), head.size()));
    if (end == 0)
        return std::nullopt;
    const std::string tag = read(0, end);
    return ReadId3v2Frames(Bytes(At(tag, 0), tag.size()));
}

std::optional<Id3v2Frames> FindId3v2Frames(TagLib::File& file) {
    return FindId3v2Frames(FormatOf(file).layout, StreamLength(file), StreamReader(file));
}

std::string FieldOfFrame(std::string_view id) {
    if (id == "TYER" || id == "TDAT" || id == "TIME")
        id = "TDRC";
    for (const Field& field : AllFields())
        if (id.starts_with('T') && id == field.id3v2Frame)
            return field.property;
    return {};
}

bool FrameNamed(std::string_view id, std::string_view content, const std::set<std::string>& named) {
    if (id == "COMM")
        return named.count(FieldOf('C').property) && Description(id, content).empty();
    if (id == "TXXX")
        return named.count(Description(id, content)) > 0;
    return named.count(FieldOfFrame(id)) > 0;
}

void TakeRawFrames(TagLib::ID3v2::Tag& tag, const Id3v2Frames& raw,
                   std::vector<std::string>& notes) {
    if (raw.version < 3)
        return; // TagLib converts every frame of ID3v2.2 as it reads it
    for (TagLib::ID3v2::Frame* frame : FramesOf(tag))
        tag.removeFrame(frame);
    TagLib::ID3v2::Header header;
    header.setMajorVersion(unsigned(raw.version));
    for (const Id3v2Frame& frame : raw.frames) {
        if (frame.content.empty())
            notes.push_back("an empty " + frame.id + " frame, which holds nothing, left out");
        else
            tag.addFrame(MakeFrame(frame, header));
    }
    TagLib::ID3v2::FrameFactory::instance()->rebuildAggregateFrames(&tag);
}

void PutBackUnnamedFrames(TagLib::ID3v2::Tag& tag, const Id3v2Frames& raw, int version,
                          const std::set<std::string>& named) {
    if (raw.version < 3)
        return; // TagLib converted every frame of ID3v2.2 as it read it
    std::vector<Id3v2Frame> now;
    const std::vector<TagLib::ID3v2::Frame*> frames = FramesOf(tag);
    for (TagLib::ID3v2::Frame* frame : frames)
        now.push_back({std::string(frame->frameID().data(), frame->frameID().size()), 0,
                       ContentOf(frame), false});
    const std::vector<bool> rawNamed = NamedFrames(raw.frames, raw.frames, named);
    const std::vector<bool> nowNamed = NamedFrames(now, raw.frames, named);
    const std::set<std::string> back = IdsPutBack(raw, rawNamed, version);
    std::vector<TagLib::ID3v2::Frame*> kept; // set by the change, or converted by TagLib
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool replaced = !nowNamed[i] && (raw.version == version || back.count(now[i].id));
        tag.removeFrame(frames[i], replaced);
        if (!replaced)
            kept.push_back(frames[i]);
    }
    const auto firstNamed = std::find(rawNamed.begin(), rawNamed.end(), true) - rawNamed.begin();
    for (size_t i = 0; i <= raw.frames.size(); ++i) {
        if (i == size_t(firstNamed))
            for (TagLib::ID3v2::Frame* frame : kept)
                tag.addFrame(frame);
        if (i == raw.frames.size() || rawNamed[i] || !back.count(raw.frames[i].id))
            continue;
        tag.addFrame(raw.frames[i].packed ? MakeFrame(raw.frames[i], TagLib::ID3v2::Header())
                                          : new RawFrame(raw.frames[i]));
    }
}

bool HasUnwrittenId3v2(TagLib::File& file) {
    const AudioLayout layout = FormatOf(file).layout;
    if (layout != AudioLayout::MonkeysAudio && layout != AudioLayout::Musepack &&
        layout != AudioLayout::WavPack)
        return false;
    file.seek(0);
    const TagLib::ByteVector head = file.readBlock(10);
    return Id3v2ClaimedEnd(
               Bytes(reinterpret_cast<const unsigned char*>(head.data()), head.size())) > 0;
}

int WrittenId3v2Version(const TagLib::File& file, int asked) {
    return dynamic_cast<const TagLib::MPEG::File*>(&file) ? asked : 4;
}

std::optional<std::string> LostId3v2Frame(const Id3v2Frames& before,
                                          const std::optional<Id3v2Frames>& after,
                                          const std::set<std::string>& named) {
    if (before.version < 3)
        return std::nullopt;
    if (!before.damaged.empty())
        return before.damaged; // what it and the frames after it hold is not known
    const int version = after ? after->version : before.version;
    std::vector<const Id3v2Frame*> left;
    if (after)
        for (const Id3v2Frame& f : after->frames)
            left.push_back(&f);
    const std::vector<bool> covered = NamedFrames(before.frames, before.frames, named);
    for (size_t i = 0; i < before.frames.size(); ++i) {
        const Id3v2Frame& old = before.frames[i];
        if (covered[i] || old.content.empty())
            continue;
        const std::string id = version == before.version ? old.id : IdIn(old.id, version);
        if (id.empty())
            continue;
        // Text encoded anew keeps the frame's description, by which a reader finds it.
        const bool loose = version != before.version && HoldsText(id) && !old.packed;
        const auto found = std::find_if(left.begin(), left.end(), [&](const Id3v2Frame* f) {
            if (f->id != id || f->packed)
                return false;
            if (!loose)
                return f->content == old.content;
            // A frame of another id (TDRC as TYER) holds part of its text only.
            return id != old.id || Description(id, f->content) == Description(id, old.content);
        });
        if (found == left.end())
            return old.id;
        left.erase(found);
    }
    return std::nullopt;
}

} // namespace orvo
