// SPDX-License-Identifier: GPL-3.0-or-later
// The items of an old Vorbis comment or APE tag that a change must keep, read from the file's
// own bytes: TagLib drops a field of no value and turns a legacy COVERART field into a picture
// of another field, so what it read cannot tell what it loses.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <taglib/tfile.h>
#include <taglib/xiphcomment.h>

#include "tool/audio/guard.h"
#include "tool/tags/keptframes.h"

namespace orvo {

// Why a file is left as it is: followed by the item's key.
inline constexpr const char* kItemNotKept = "an item of the old tag could not be kept: ";

struct TagItem {
    std::string key;   // as the file spells it
    std::string value; // its bytes
};

// The Vorbis comment of a FLAC or Ogg file, or the APE tag at the end of an APE-tagged or MP3
// file of `size` bytes, as the file holds it. Nothing when there is none or it is damaged.
std::optional<std::vector<TagItem>> FindTagItems(AudioLayout layout, uint64_t size,
                                                 const ReadAt& read);
// The same of a file TagLib has open, read through its stream before it saves.
std::optional<std::vector<TagItem>> FindTagItems(TagLib::File& file);

// The key of the first item of `before` that the fields `named` (TagLib's property names) do
// not cover and `after` lacks with the same value bytes. Keys are compared without regard to
// case, as both kinds of tag define them.
std::optional<std::string> LostTagItem(const std::vector<TagItem>& before,
                                       const std::optional<std::vector<TagItem>>& after,
                                       const std::set<std::string>& named);

// Before a Vorbis comment is written: its fields of no value that `named` does not cover, and
// its COVERART fields, which TagLib made pictures of, go back as the file held them.
void PutBackVorbisItems(TagLib::Ogg::XiphComment& comment, const std::vector<TagItem>& raw,
                        const std::set<std::string>& named);

} // namespace orvo
