// SPDX-License-Identifier: GPL-3.0-or-later
// Telling what a save changed in a file's tags beyond the fields asked for: tags added, removed
// or written as another version, and fields and frames that TagLib changed on the way.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <taglib/tbytevector.h>

#include "tool/tags/audiofile.h"

namespace orvo {

// Adds to `notes` every difference between the tags a file had and those it has, but for the
// fields `told` names (TagLib's property names): "ID3v2.4 tag written as ID3v2.3",
// "DATE: \"2001-05-12 10:20:30\" -> \"2001-05-12 10:20\"", and for frames and items shown by
// name only, their count ("RVA2: 1 -> 0").
void NoteTagChanges(const std::vector<TagFields>& before, const std::vector<TagFields>& after,
                    const std::set<std::string>& told, std::vector<std::string>& notes);

// The same, found without TagLib for the usual MP3 file, whose bytes before and after a save
// differ only in the ID3v2.3 or ID3v2.4 frames and the ID3v1 fields of the fields `told`
// names: no notes, or that an ID3v2 tag was added. Nothing when the bytes differ otherwise, or
// in a way this comparison does not follow; then NoteTagChanges must tell.
std::optional<std::vector<std::string>> QuickTagChanges(const TagLib::ByteVector& before,
                                                        const TagLib::ByteVector& after,
                                                        const std::set<std::string>& told);

} // namespace orvo
