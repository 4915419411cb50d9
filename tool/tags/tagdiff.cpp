// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tags/tagdiff.h"

#include <algorithm>
#include <map>
#include <string_view>

#include <taglib/tpropertymap.h>
#include <taglib/tstring.h>

#include "tool/audio/id3v2.h"
#include "tool/base/bytes.h"
#include "tool/names/fields.h"
#include "tool/tags/keptframes.h"

namespace orvo {

namespace {

std::string Joined(const TagLib::StringList& values) {
    return values.toString("; ").to8Bit(true);
}

// Tags pair up by kind; ID3v2 tags of any version with each other.
bool SameKind(const std::string& a, const std::string& b) {
    return a == b || (a.rfind("ID3v2.", 0) == 0 && b.rfind("ID3v2.", 0) == 0);
}

void NoteFieldChanges(const TagLib::PropertyMap& before, const TagLib::PropertyMap& after,
                      const std::set<std::string>& told, std::vector<std::string>& notes) {
    std::set<TagLib::String> keySet;
    for (const auto& [key, values] : before)
        keySet.insert(key);
    for (const auto& [key, values] : after)
        keySet.insert(key);
    std::vector<TagLib::String> keys(keySet.begin(), keySet.end());
    std::stable_sort(keys.begin(), keys.end(),
                     [](const TagLib::String& a, const TagLib::String& b) {
                         return PropertyBefore(a.to8Bit(true), b.to8Bit(true));
                     });
    for (const TagLib::String& key : keys) {
        const TagLib::StringList old = before.contains(key) ? before[key] : TagLib::StringList();
        const TagLib::StringList now = after.contains(key) ? after[key] : TagLib::StringList();
        if (old != now && !told.count(key.to8Bit(true)))
            notes.push_back(key.to8Bit(true) + ": \"" + Joined(old) + "\" -> \"" + Joined(now) +
                            "\"");
    }
    // Frames and items shown by name only (pictures, ratings, unknown frames) are counted.
    // TagLib shows an ID3v2.3 date's day and time frames so too, although the date holds them,
    // and a damaged frame of a field asked for, which the new value replaces.
    const auto count = [&told](const TagLib::PropertyMap& fields, auto into) {
        const char* key = FieldOf('Y').property;
        const size_t date = fields.contains(key) ? fields[key].toString().size() : 0;
        for (const TagLib::String& name : fields.unsupportedData()) {
            const std::string text = name.to8Bit(true);
            const std::string frame = text.rfind("UNKNOWN/", 0) == 0 ? text.substr(8) : "";
            if (!(frame == "TDAT" && date >= 10) && !(frame == "TIME" && date >= 16) &&
                !told.count(FieldOfFrame(frame)))
                into(text);
        }
    };
    std::map<std::string, std::pair<int, int>> counts;
    count(before, [&counts](const std::string& name) { ++counts[name].first; });
    count(after, [&counts](const std::string& name) { ++counts[name].second; });
    for (const auto& [name, count] : counts)
        if (count.first != count.second)
            notes.push_back(name + ": " + std::to_string(count.first) + " -> " +
                            std::to_string(count.second));
}

// The frames of an ID3v2.3 or ID3v2.4 tag at the start of a file, walked without TagLib.
struct RawTag {
    int version = 0;  // 0: the file begins with no ID3v2 tag
    size_t size = 0;  // of the whole tag, header and padding included
    bool read = true; // false: a tag this walk does not follow (damaged, unsynchronised ...)
    std::vector<std::string_view> frames; // each whole, header included
};

// The size in the header of a frame of a tag of `version`, four bytes from `at`: synchsafe in
// ID3v2.4; nothing when a byte does not fit.
std::optional<size_t> FrameSizeAt(std::string_view data, size_t at, int version) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
    if (version == 4)
        return Synchsafe28(p);
    return Be32(p);
}

RawTag ReadRawTag(std::string_view data) {
    RawTag tag;
    const std::optional<Id3v2Header> header =
        ReadId3v2Header(Bytes(reinterpret_cast<const unsigned char*>(data.data()), data.size()));
    if (!header)
        return tag;
    tag.version = header->version;
    const std::optional<size_t> size = header->size;
    // Unsynchronisation, an extended header or a footer: left to TagLib.
    tag.read = (tag.version == 3 || tag.version == 4) && header->flags == 0 && size &&
               10 + *size <= data.size();
    if (!tag.read)
        return tag;
    tag.size = 10 + *size;
    size_t at = 10;
    while (at + 10 <= tag.size && data[at] != '\0') { // a zero byte begins the padding
        const std::optional<size_t> frameSize = FrameSizeAt(data, at + 4, tag.version);
        if (!frameSize || at + 10 + *frameSize > tag.size) {
            tag.read = false;
            return tag;
        }
        tag.frames.push_back(data.substr(at, 10 + *frameSize));
        at += 10 + *frameSize;
    }
    return tag;
}

std::vector<std::string_view> FramesNotTold(const RawTag& tag, const std::set<std::string>& told) {
    std::vector<std::string_view> frames;
    for (std::string_view frame : tag.frames)
        if (!FrameNamed(frame.substr(0, 4), frame.substr(10), told))
            frames.push_back(frame);
    std::sort(frames.begin(), frames.end());
    return frames;
}

// Whether two ID3v1 tags differ only in the fields asked for.
bool Id3v1DiffersOnlyInTold(std::string_view before, std::string_view after,
                            const std::set<std::string>& told) {
    for (const Field& f : AllFields())
        if (f.id3v1Size > 0 &&
            before.substr(f.id3v1At, f.id3v1Size) != after.substr(f.id3v1At, f.id3v1Size) &&
            !told.count(f.property))
            return false;
    // The comment's last two bytes hold a track number when the first of them is zero.
    if (before.substr(125, 2) == after.substr(125, 2))
        return true;
    const bool trackBefore = before[125] == '\0';
    const bool trackAfter = after[125] == '\0';
    const bool comment = told.count(FieldOf('C').property) > 0;
    const bool track = told.count(FieldOf('N').property) > 0;
    if (trackBefore && trackAfter)
        return track;
    if (!trackBefore && !trackAfter)
        return comment;
    return comment && track;
}

// "ID3v1 tag", "WAV tag": a kind that names a format is one already.
std::string TagOf(const std::string& kind) {
    return kind.ends_with(" tag") ? kind : kind + " tag";
}

} // namespace

void NoteTagChanges(const std::vector<TagFields>& before, const std::vector<TagFields>& after,
                    const std::set<std::string>& told, std::vector<std::string>& notes) {
    std::vector<std::string> found;
    for (const TagFields& old : before) {
        const auto now = std::find_if(after.begin(), after.end(), [&old](const TagFields& t) {
            return SameKind(t.kind, old.kind);
        });
        if (now == after.end()) {
            found.push_back(TagOf(old.kind) + " removed");
            continue;
        }
        if (now->kind != old.kind)
            found.push_back(TagOf(old.kind) + " written as " + now->kind);
        NoteFieldChanges(old.fields, now->fields, told, found);
    }
    // A new tag holds the fields asked for and those of the file's other tags.
    for (const TagFields& now : after)
        if (std::none_of(before.begin(), before.end(),
                         [&now](const TagFields& t) { return SameKind(t.kind, now.kind); }))
            found.push_back(TagOf(now.kind) + " added");
    // A field that changed alike in several tags is told once.
    for (std::string& line : found)
        if (std::find(notes.begin(), notes.end(), line) == notes.end())
            notes.push_back(std::move(line));
}

std::optional<std::vector<std::string>> QuickTagChanges(const TagLib::ByteVector& before,
                                                        const TagLib::ByteVector& after,
                                                        const std::set<std::string>& told) {
    const std::string_view b(before.data(), before.size());
    const std::string_view a(after.data(), after.size());
    const RawTag old = ReadRawTag(b);
    const RawTag now = ReadRawTag(a);
    if (!old.read || !now.read || now.version == 0 || (old.version && old.version != now.version))
        return std::nullopt;
    // Beyond the ID3v2 tag the bytes are the same, but for the fields of an ID3v1 tag.
    const std::string_view restBefore = b.substr(old.size);
    const std::string_view restAfter = a.substr(now.size);
    if (restBefore.size() != restAfter.size())
        return std::nullopt;
    const size_t size = restAfter.size();
    const bool id3v1 = size >= 128 && restBefore.substr(size - 128, 3) == "TAG" &&
                       restAfter.substr(size - 128, 3) == "TAG";
    const size_t id3v1At = id3v1 ? size - 128 : size;
    if (restBefore.substr(0, id3v1At) != restAfter.substr(0, id3v1At) ||
        (id3v1 &&
         !Id3v1DiffersOnlyInTold(restBefore.substr(id3v1At), restAfter.substr(id3v1At), told)))
        return std::nullopt;
    if (FramesNotTold(old, told) != FramesNotTold(now, told))
        return std::nullopt;
    if (old.version)
        return std::vector<std::string>{};
    return std::vector<std::string>{"ID3v2." + std::to_string(now.version) + " tag added"};
}

} // namespace orvo
