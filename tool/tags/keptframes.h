// SPDX-License-Identifier: GPL-3.0-or-later
// The frames of an old ID3v2 tag that a change must keep: read from the file's own bytes, since
// TagLib stops at a frame of no data and skips a tag with an extended header, given back to
// TagLib before it edits, written back as they were, and checked in the new bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <taglib/id3v2tag.h>
#include <taglib/tfile.h>

#include "tool/audio/guard.h"
#include "tool/audio/id3v2.h"
#include "tool/audio/readat.h"

namespace orvo {

// Why a file is left as it is: followed by the frame's id.
inline constexpr const char* kFrameNotKept = "a frame of the old tag could not be kept: ";

// Up to `length` bytes from `offset` of the file being read: fewer where the file ends, none
// where it cannot be read.
using Fetch = std::function<std::string(uint64_t offset, uint64_t length)>;
// That of a file of `size` bytes read through `read`, which must outlive it.
Fetch FetchOf(const ReadAt& read, uint64_t size);

// The ID3v2 tag of a file of `layout` and `size` bytes as the file holds it: at the start of an
// MP3, FLAC or TrueAudio file, in the ID3 chunk of a WAV or AIFF file. Nothing when there is none.
std::optional<Id3v2Frames> FindId3v2Frames(AudioLayout layout, uint64_t size, const ReadAt& read);

// The same of a file TagLib has open, read through its stream before it saves.
std::optional<Id3v2Frames> FindId3v2Frames(TagLib::File& file);

// Whether `file` begins with an ID3v2 tag that TagLib neither reads nor writes (in front of
// Monkey's Audio, Musepack or WavPack), so that a change leaves it as it was.
bool HasUnwrittenId3v2(TagLib::File& file);

// The version TagLib writes the ID3v2 tag of `file` as: MP3 as asked, other formats ID3v2.4.
int WrittenId3v2Version(const TagLib::File& file, int asked);

// The field an ID3v2 text frame holds, under TagLib's property name; empty for other frames.
// An ID3v2.3 date lies in TYER, TDAT and TIME, where ID3v2.4 has TDRC.
std::string FieldOfFrame(std::string_view id);

// Whether the fields a run names (TagLib's property names, as FieldNotes keeps them) cover a
// frame: its field's frame (TYER, TDAT and TIME for the date), a user text frame of a free
// field, a comment without a description.
bool FrameNamed(std::string_view id, std::string_view content, const std::set<std::string>& named);

// Gives `tag` every frame of `raw`, as TagLib reads each, in place of what TagLib read of the
// tag, which ends at a frame of no data. Such a frame holds nothing and TagLib cannot write it:
// it is left out, and `notes` says so.
void TakeRawFrames(TagLib::ID3v2::Tag& tag, const Id3v2Frames& raw,
                   std::vector<std::string>& notes);

// Before the tag is written as ID3v2.`version`: every frame that `named` does not cover goes
// back as the file held it, in its place, in place of what TagLib made of it. Written as
// another version, a frame that version has under another id or whose text it cannot hold as
// it is is left to TagLib's conversion.
void PutBackUnnamedFrames(TagLib::ID3v2::Tag& tag, const Id3v2Frames& raw, int version,
                          const std::set<std::string>& named);

// The id of the first frame of `before` that `named` does not cover and `after` lacks. A frame
// must come through with the same id and data; written as another version, a frame that holds
// text may be encoded anew, its id may be that version's (TYER as TDRC), and a frame the version
// has no room for may go, as the report tells. Frames of an ID3v2.2 tag, all converted, are not
// compared; frames of no data neither. A frame that claims more than the tag holds is lost:
// what it and any frame after it hold is not known.
std::optional<std::string> LostId3v2Frame(const Id3v2Frames& before,
                                          const std::optional<Id3v2Frames>& after,
                                          const std::set<std::string>& named);

} // namespace orvo
