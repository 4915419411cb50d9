// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v2 tags: the row of their kind, their version, and the ID3v2.3 frames worth keeping.
#pragma once

#include <taglib/id3v2tag.h>

#include "tool/tags/tagkinds.h"

namespace orvo {

extern const TagKind kId3v2Kind;

// The major version of an ID3v2 tag (2, 3 or 4); 0 for a tag of another kind.
unsigned Id3v2Version(const TagLib::Tag* tag);

// Lets the frames that only ID3v2.3 has survive a tag written as ID3v2.3 again.
void KeepId3v23Frames(TagLib::ID3v2::Tag& tag);

} // namespace orvo
