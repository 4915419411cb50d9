// SPDX-License-Identifier: GPL-3.0-or-later
// Changing the tags of an open audio file: setting fields, free fields and removing tags.
// Nothing here touches the disk; the caller decides where the changed file goes.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "tool/names/fields.h"
#include "tool/tags/formats.h"

namespace orvo {

struct TagChange {
    std::vector<FieldValue> fields; // letters A L N T Y G C; N and Y as plain numbers
    std::vector<std::pair<QString, QString>> freeFields; // item, value; empty value removes
    bool oldType = false;                                // MP3: write ID3v2.3
    bool ape2 = false;                                   // Musepack: write an APEv2 tag
};

// What a tag change tells of the fields it set, as the file's main tag holds them.
struct FieldNotes {
    std::vector<std::string> lines; // "artist: \"Old\" -> \"New\"", for each field that changes
    std::set<std::string> keys;     // those fields under TagLib's property names ("ARTIST")
};

// The fields a change names, under TagLib's property names, as FieldNotes keeps them; the
// frames and items they cover may change, every other one stays as it was.
std::set<std::string> NamedKeys(const TagChange& change);

// Sets the fields on every tag the file keeps (see the help text for which tags each format
// gets), each only where its value changes, and saves into the file's stream. The frames of an
// ID3v2 tag that the change does not name are written back as the file held them. A file whose
// fields all stay as they are is not saved, unless --oldtype asks for its ID3v2.4 or ID3v2.2
// tag to become ID3v2.3. An existing ID3v2.3 tag is written as ID3v2.3; a new one as ID3v2.4,
// or ID3v2.3 with --oldtype.
bool ApplyTagChange(TagLib::File& file, const TagChange& change, FieldNotes& notes,
                    std::string& error);

// Removes every tag (with FLAC and Vorbis pictures), or only the ID3v2 tag, and saves into the
// file's stream.
bool RemoveTags(TagLib::File& file, Removal removal, std::string& error);

} // namespace orvo
