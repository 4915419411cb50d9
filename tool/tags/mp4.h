// SPDX-License-Identifier: GPL-3.0-or-later
// MP4 tags: the row of their kind.
#pragma once

#include "tool/tags/tagkinds.h"

namespace orvo {

extern const TagKind kMp4Kind;

} // namespace orvo
