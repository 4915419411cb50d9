// SPDX-License-Identifier: GPL-3.0-or-later
// A field through the accessors that TagLib gives every kind of tag: where orvo reads and writes
// the fields that no kind of tag needs reached by its own key.
#pragma once

#include <taglib/tag.h>

#include "tool/names/fields.h"

namespace orvo {

// The text of a field that is not a number.
TagLib::String CommonText(const TagLib::Tag& tag, const Field& field);
// The number of a number field; 0 when the tag holds none.
unsigned CommonNumber(const TagLib::Tag& tag, const Field& field);

void SetCommonText(TagLib::Tag& tag, const Field& field, const TagLib::String& text);
void SetCommonNumber(TagLib::Tag& tag, const Field& field, unsigned number);

} // namespace orvo
