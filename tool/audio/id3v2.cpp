// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/audio/id3v2.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace orvo {

namespace {

// Unsynchronisation puts a zero byte after every 0xFF that could be taken for an MPEG sync.
std::string Resynchronised(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        if (!(i > 0 && data[i] == '\0' && data[i - 1] == '\xFF'))
            out += data[i];
    return out;
}

bool ValidFrameId(std::string_view id) {
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

const unsigned char* At(std::string_view data, size_t i) {
    return reinterpret_cast<const unsigned char*>(data.data()) + i;
}

// ID3v2.4 keeps unsynchronisation and a data length indicator per frame; a frame compressed,
// encrypted or grouped is kept as stored.
void UndoId3v24FrameFlags(Id3v2Frame& frame, bool tagUnsynchronised) {
    frame.packed = frame.flags & 0x004C;
    if (frame.packed)
        return;
    if (tagUnsynchronised || (frame.flags & 0x0002))
        frame.content = Resynchronised(frame.content);
    if ((frame.flags & 0x0001) && frame.content.size() >= 4)
        frame.content.erase(0, 4);
}

// Where the frames begin after an extended header: its size counts itself in ID3v2.4, not in
// ID3v2.3. None when it claims more than the tag holds.
std::optional<size_t> FramesBegin(std::string_view body, int version) {
    if (body.size() < 4)
        return std::nullopt;
    const std::optional<uint64_t> size =
        version == 4 ? std::optional<uint64_t>(Synchsafe28(At(body, 0)))
                     : std::optional<uint64_t>(uint64_t(Be32(At(body, 0))) + 4);
    if (!size || *size > body.size())
        return std::nullopt;
    return *size;
}

// Whether a frame, or the padding, may begin at `at`.
bool FrameOrEndAt(std::string_view body, size_t at) {
    return at + 4 > body.size() || body[at] == '\0' || ValidFrameId(body.substr(at, 4));
}

// An ID3v2.4 frame's size is synchsafe; some writers put a plain number there, as ID3v2.3 has
// it. The plain number is taken where the synchsafe one leads to no frame and it does.
std::optional<uint32_t> Id3v24FrameSize(std::string_view body, size_t at) {
    const std::optional<uint32_t> synchsafe = Synchsafe28(At(body, at + 4));
    const uint32_t plain = Be32(At(body, at + 4));
    const auto leadsToFrame = [&](uint32_t size) {
        return size <= body.size() - at - 10 && FrameOrEndAt(body, at + 10 + size);
    };
    if (synchsafe && (*synchsafe < 0x80 || leadsToFrame(*synchsafe) || !leadsToFrame(plain)))
        return synchsafe;
    return plain;
}

// Reads the frames of a tag's body from `at` on, until the padding or the end.
void ReadFrames(std::string_view body, size_t at, bool tagUnsynchronised, Id3v2Frames& tag) {
    const size_t idSize = tag.version == 2 ? 3 : 4;
    const size_t headerSize = tag.version == 2 ? 6 : 10;
    while (at + headerSize <= body.size() && body[at] != '\0') {
        Id3v2Frame frame;
        frame.id = std::string(body.substr(at, idSize));
        if (!ValidFrameId(frame.id))
            return; // what follows is no frame: taken as padding, as other readers take it
        const std::optional<uint32_t> size = tag.version == 2   ? Be24(At(body, at + 3))
                                             : tag.version == 3 ? Be32(At(body, at + 4))
                                                                : Id3v24FrameSize(body, at);
        if (!size || *size > body.size() - at - headerSize) {
            tag.whole = false;
            tag.damaged = frame.id;
            return;
        }
        frame.flags = tag.version == 2 ? 0 : uint16_t(*At(body, at + 8) << 8 | *At(body, at + 9));
        frame.content = std::string(body.substr(at + headerSize, *size));
        if (tag.version == 4)
            UndoId3v24FrameFlags(frame, tagUnsynchronised);
        else if (tag.version == 3)
            frame.packed = frame.flags & 0x00E0;
        tag.frames.push_back(std::move(frame));
        at += headerSize + *size;
    }
}

// A frame that another reader would take otherwise than as read here.
bool Irregular(const Id3v2Frame& frame) {
    return frame.content.empty() || (!frame.packed && (frame.flags & 0x0003));
}

void AppendFrame(std::string& out, const Id3v2Frame& frame, int version) {
    unsigned char size[4];
    if (version == 4)
        PutSynchsafe28(size, uint32_t(frame.content.size()));
    else
        for (int i = 0; i < 4; ++i)
            size[i] = static_cast<unsigned char>(frame.content.size() >> (24 - 8 * i));
    out += frame.id;
    out.append(reinterpret_cast<const char*>(size), 4);
    const uint16_t flags = frame.packed ? frame.flags : 0;
    out += char(flags >> 8);
    out += char(flags & 0xFF);
    out += frame.content;
}

} // namespace

std::optional<Id3v2Header> ReadId3v2Header(Bytes file) {
    if (file.size() < 10 || std::memcmp(file.data(), "ID3", 3) != 0)
        return std::nullopt;
    Id3v2Header header;
    header.version = file[3];
    header.flags = file[5];
    header.size = Synchsafe28(file.data() + 6);
    return header;
}

size_t Id3v2ClaimedEnd(Bytes file) {
    const std::optional<Id3v2Header> header = ReadId3v2Header(file);
    if (!header)
        return 0;
    return 10 + header->size.value_or(0) + (header->hasFooter() ? 10 : 0);
}

std::optional<Id3v2Frames> ReadId3v2Frames(Bytes file) {
    const std::optional<Id3v2Header> header = ReadId3v2Header(file);
    if (!header || header->version < 2 || header->version > 4 || !header->size ||
        *header->size > file.size() - 10)
        return std::nullopt;
    Id3v2Frames tag;
    tag.version = header->version;
    tag.size = Id3v2ClaimedEnd(file);
    std::string body(reinterpret_cast<const char*>(file.data()) + 10, *header->size);
    const bool unsynchronised = header->flags & 0x80;
    if (unsynchronised && tag.version < 4)
        body = Resynchronised(body); // the whole tag, extended header included
    size_t at = 0;
    tag.extendedHeader = tag.version > 2 && (header->flags & 0x40);
    if (tag.extendedHeader) {
        const std::optional<size_t> begin = FramesBegin(body, tag.version);
        if (!begin) {
            tag.whole = false;
            return tag;
        }
        at = *begin;
    }
    ReadFrames(body, at, unsynchronised, tag);
    return tag;
}

std::optional<std::string> PlainId3v2Tag(Bytes file) {
    const std::optional<Id3v2Frames> tag = ReadId3v2Frames(file);
    if (!tag || tag->version < 3 || !tag->whole)
        return std::nullopt;
    const bool plain = (file[5] & 0xD0) == 0 && !tag->extendedHeader &&
                       std::none_of(tag->frames.begin(), tag->frames.end(), Irregular);
    if (plain)
        return std::nullopt;
    std::string out(10, '\0');
    for (const Id3v2Frame& frame : tag->frames)
        if (!frame.content.empty())
            AppendFrame(out, frame, tag->version);
    if (out.size() > tag->size)
        return std::nullopt;
    out.resize(tag->size, '\0');
    std::memcpy(out.data(), "ID3", 3);
    out[3] = char(tag->version);
    PutSynchsafe28(reinterpret_cast<unsigned char*>(out.data()) + 6, uint32_t(tag->size - 10));
    return out;
}

} // namespace orvo
