// Changing the tags of an open audio file: setting fields, free fields and removing tags.
// Nothing here touches the disk; the caller decides where the changed file goes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "options.h"

namespace TagLib {
class File;
}

namespace orvo {

struct TagChange {
    std::vector<FieldValue> fields; // letters A L N T Y G C; N and Y as plain numbers
    std::vector<std::pair<QString, QString>> freeFields; // item, value; empty value removes
    bool oldType = false;                                // MP3: write ID3v2.3
    bool ape2 = false;                                   // Musepack: write an APEv2 tag
};

// Sets the fields on every tag the file keeps (see the help text for which tags each format
// gets) and, with `save`, saves into the file's stream. `notes` describe the fields whose value
// differs.
bool ApplyTagChange(TagLib::File& file, const TagChange& change, std::vector<std::string>& notes,
                    std::string& error, bool save = true);

// Removes every tag (with FLAC and Vorbis pictures), or only the ID3v2 tag, and saves into the
// file's stream.
bool RemoveTags(TagLib::File& file, bool id3v2Only, std::string& error);

} // namespace orvo
