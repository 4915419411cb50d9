// SPDX-License-Identifier: GPL-3.0-or-later
// APEv2 tags: the row of their kind.
#pragma once

#include "tool/tags/tagkinds.h"

namespace orvo {

extern const TagKind kApeKind;

} // namespace orvo
