// SPDX-License-Identifier: GPL-3.0-or-later
// The audio formats orvo knows, one row each: how a file of the format is opened, how its audio
// lies, which tags it reads and writes and in which order, and how its tags are removed.
#pragma once

#include <string>
#include <vector>

#include <taglib/tfile.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>

#include "tool/audio/guard.h"

namespace orvo {

// One tag of a file with its fields under TagLib's property names. What cannot be shown as a
// field (pictures, ratings, frames TagLib does not know) is named, once for each, in
// `fields.unsupportedData()`. FLAC pictures are a tag of their own, of kind "Pictures".
struct TagFields {
    std::string kind; // "ID3v2.4", "APEv2", "ID3v1", "Vorbis comment", "Pictures", "WAV tag" ...
    TagLib::PropertyMap fields;
};

// What TagLib reads of a file: its tags, or also the properties of its audio (duration, bitrate
// ...).
enum class Read { Tags, TagsAndProperties };

// Which tag a file gets that has none of its format's usual main tag.
enum class NewTag {
    Usual, // the format's own
    Ape,   // APEv2 where the format could hold either (Musepack; --ape2)
};

// The tags a change writes: the main tag, and the others the file already has.
struct TagTargets {
    TagLib::Tag* main = nullptr; // nothing: the format has no tag that orvo can write
    bool created = false;        // the main tag is new, so it starts with the others' fields
    std::vector<TagLib::Tag*> others;
};

enum class Removal { AllTags, Id3v2Only };

struct Format {
    const char* name; // as the tag view shows it
    // Shows a name that depends on the file instead, when set.
    std::string (*nameOf)(const TagLib::File& file);
    // Opened as this format by their name. A file of another name goes to TagLib's detection,
    // which also looks at the contents.
    std::vector<std::string> extensions;
    TagLib::File* (*make)(TagLib::IOStream* stream, Read what);
    // Whether TagLib opened `file` as this format.
    bool (*is)(const TagLib::File& file);
    // Whether the file, valid to TagLib, holds audio of the format.
    bool (*holdsAudio)(TagLib::File& file);
    AudioLayout layout;
    // The tags that hold anything, the main one first.
    std::vector<TagFields> (*readTags)(TagLib::File& file, const std::string& formatName);
    TagTargets (*targets)(TagLib::File& file, NewTag newTag);
    // False when TagLib could not save.
    bool (*removeTags)(TagLib::File& file, Removal removal);
    // Saves a tag change; an ID3v2 tag as ID3v2.`id3v2Version` (3 or 4).
    bool (*save)(TagLib::File& file, unsigned id3v2Version);
};

// The format TagLib opened `file` as; every file has one, at worst that of any other audio.
const Format& FormatOf(const TagLib::File& file);
// The format that opens files named with the extension `ext` (lower case), if any.
const Format* FormatByExtension(const std::string& ext);

} // namespace orvo
