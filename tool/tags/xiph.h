// SPDX-License-Identifier: GPL-3.0-or-later
// Vorbis comments (Ogg and FLAC): the row of their kind.
#pragma once

#include "tool/tags/tagkinds.h"

namespace orvo {

extern const TagKind kXiphKind;

} // namespace orvo
