// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tags/keptitems.h"

#include <algorithm>
#include <cctype>

#include <taglib/flacpicture.h>

#include "tool/audio/id3v2.h"
#include "tool/base/bytes.h"
#include "tool/names/fields.h"
#include "tool/tags/formats.h"
#include "tool/tags/streamreader.h"

namespace orvo {

namespace {

const unsigned char* At(std::string_view data, size_t i) {
    return reinterpret_cast<const unsigned char*>(data.data()) + i;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// A Vorbis comment: a vendor string, then a count of fields "KEY=value", each after its length.
std::optional<std::vector<TagItem>> VorbisItems(std::string_view data) {
    if (data.size() < 8 || Le32(At(data, 0)) > data.size() - 8)
        return std::nullopt;
    size_t at = 4 + Le32(At(data, 0));
    const uint32_t count = Le32(At(data, at));
    at += 4;
    std::vector<TagItem> items;
    for (uint32_t i = 0; i < count; ++i) {
        if (data.size() - at < 4 || Le32(At(data, at)) > data.size() - at - 4)
            return std::nullopt;
        const std::string_view entry = data.substr(at + 4, Le32(At(data, at)));
        at += 4 + entry.size();
        const size_t equals = std::min(entry.find('='), entry.size());
        items.push_back({std::string(entry.substr(0, equals)),
                         std::string(entry.substr(std::min(equals + 1, entry.size())))});
    }
    return items;
}

// FLAC: the metadata blocks after "fLaC" (and any ID3v2 tag in front); the comment is block 4.
std::optional<std::vector<TagItem>> FlacItems(const Fetch& read) {
    const std::string head = read(0, 10);
    uint64_t at = Id3v2ClaimedEnd(Bytes(At(head, 0), head.size()));
    if (read(at, 4) != "fLaC")
        return std::nullopt;
    for (at += 4;;) {
        const std::string block = read(at, 4);
        if (block.size() < 4)
            return std::nullopt;
        const uint32_t size = Be24(At(block, 1));
        if ((block[0] & 0x7F) == 4)
            return VorbisItems(read(at + 4, size));
        if (block[0] & 0x80)
            return std::nullopt;
        at += 4 + size;
    }
}

// More than TagLib's byte vectors hold, and more than any comment holds.
constexpr size_t kLongestComment = size_t(1) << 30;

// Ogg: the second packet of the first logical stream holds the comment, behind the codec's
// signature ("\x03vorbis", "OpusTags"; none for Speex; a block header for FLAC, whose first
// packet begins "\x7FFLAC").
std::optional<std::vector<TagItem>> OggItems(const Fetch& read) {
    std::vector<std::string> packets(1);
    std::string serial;
    uint64_t at = 0;
    for (int pages = 0; packets.size() < 3 && pages < 100000; ++pages) {
        const std::string page = read(at, 27);
        if (page.size() < 27 || page.substr(0, 4) != "OggS")
            return std::nullopt;
        const std::string table = read(at + 27, uint8_t(page[26]));
        if (serial.empty())
            serial = page.substr(14, 4);
        uint64_t body = at + 27 + table.size();
        for (unsigned char lace : table) {
            if (page.substr(14, 4) == serial)
                packets.back() += read(body, lace);
            if (packets.back().size() > kLongestComment)
                return std::nullopt;
            body += lace;
            if (lace < 255 && page.substr(14, 4) == serial)
                packets.emplace_back();
        }
        at = body;
    }
    if (packets.size() < 3)
        return std::nullopt;
    const std::string& first = packets[0];
    std::string_view comment = packets[1];
    const size_t skip = first.starts_with("\x01vorbis") ? 7
                        : first.starts_with("OpusHead") ? 8
                        : first.starts_with("\x7F"
                                            "FLAC")
                            ? 4
                            : 0;
    return VorbisItems(comment.substr(std::min(skip, comment.size())));
}

// APE: a footer "APETAGEX" at the end of the file or before an ID3v1 tag there; its size counts
// the items and the footer.
std::optional<std::vector<TagItem>> ApeItems(const Fetch& read, uint64_t end) {
    if (end >= 128 && read(end - 128, 3) == "TAG")
        end -= 128;
    const std::string footer = end >= 32 ? read(end - 32, 32) : std::string();
    if (footer.substr(0, 8) != "APETAGEX" || Le32(At(footer, 12)) < 32 ||
        Le32(At(footer, 12)) > end)
        return std::nullopt;
    const std::string data = read(end - Le32(At(footer, 12)), Le32(At(footer, 12)) - 32);
    std::vector<TagItem> items;
    size_t at = 0;
    // TagLib counts an item of no value that it leaves out: the items end where the data does.
    for (uint32_t i = 0; i < Le32(At(footer, 16)) && at < data.size(); ++i) {
        const size_t nul = data.find('\0', at + 8);
        if (data.size() - at < 9 || nul == std::string::npos ||
            Le32(At(data, at)) > data.size() - nul - 1)
            return std::nullopt;
        items.push_back(
            {data.substr(at + 8, nul - at - 8), data.substr(nul + 1, Le32(At(data, at)))});
        at = nul + 1 + Le32(At(data, at));
    }
    return items;
}

// The keys the named fields go by in Vorbis comments and APE tags, in capitals.
std::set<std::string> NamedKeysOfItems(const std::set<std::string>& named) {
    std::set<std::string> keys(named);
    for (const Field& field : AllFields()) {
        if (!named.count(field.property))
            continue;
        for (const char* key : {field.xiphKey, field.xiphOtherKey, field.apeItem})
            if (key)
                keys.insert(Upper(key));
    }
    if (named.count(FieldOf('C').property))
        keys.insert("DESCRIPTION"); // TagLib's comment of a Vorbis comment that has one
    if (named.count(FieldOf('Y').property))
        keys.insert("YEAR");
    if (named.count(FieldOf('N').property))
        keys.insert("TRACK");
    return keys;
}

} // namespace

std::optional<std::vector<TagItem>> FindTagItems(AudioLayout layout, uint64_t size,
                                                 const ReadAt& at) {
    const Fetch read = FetchOf(at, size);
    switch (layout) {
    case AudioLayout::Flac:
        return FlacItems(read);
    case AudioLayout::Ogg:
        return OggItems(read);
    case AudioLayout::Mpeg:
    case AudioLayout::Musepack:
    case AudioLayout::WavPack:
    case AudioLayout::MonkeysAudio:
        return ApeItems(read, size);
    default:
        return std::nullopt;
    }
}

std::optional<std::vector<TagItem>> FindTagItems(TagLib::File& file) {
    return FindTagItems(FormatOf(file).layout, StreamLength(file), StreamReader(file));
}

std::optional<std::string> LostTagItem(const std::vector<TagItem>& before,
                                       const std::optional<std::vector<TagItem>>& after,
                                       const std::set<std::string>& named) {
    const std::set<std::string> keys = NamedKeysOfItems(named);
    std::vector<const TagItem*> left;
    if (after)
        for (const TagItem& item : *after)
            left.push_back(&item);
    for (const TagItem& old : before) {
        const std::string key = Upper(old.key);
        if (keys.count(key))
            continue;
        const auto found = std::find_if(left.begin(), left.end(), [&](const TagItem* item) {
            return Upper(item->key) == key && item->value == old.value;
        });
        if (found == left.end())
            return old.key;
        left.erase(found);
    }
    return std::nullopt;
}

void PutBackVorbisItems(TagLib::Ogg::XiphComment& comment, const std::vector<TagItem>& raw,
                        const std::set<std::string>& named) {
    const std::set<std::string> keys = NamedKeysOfItems(named);
    // TagLib's setters drop a value of nothing; its map takes one.
    auto& fields = const_cast<TagLib::Ogg::FieldListMap&>(comment.fieldListMap());
    for (const TagItem& item : raw) {
        const std::string key = Upper(item.key);
        if (keys.count(key) || (!item.value.empty() && key != "COVERART"))
            continue;
        if (key == "COVERART") {
            const TagLib::ByteVector value(item.value.data(), unsigned(item.value.size()));
            const TagLib::ByteVector picture = TagLib::ByteVector::fromBase64(value);
            for (TagLib::FLAC::Picture* p : comment.pictureList())
                if (p->mimeType() == "image/" && p->data() == picture) {
                    comment.removePicture(p);
                    break;
                }
        }
        fields[TagLib::String(key, TagLib::String::UTF8)].append(
            TagLib::String(item.value, TagLib::String::UTF8));
    }
}

} // namespace orvo
