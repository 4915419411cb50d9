// SPDX-License-Identifier: GPL-3.0-or-later
// The show run: format, duration, bitrate and every field of each file.
#pragma once

#include <string>
#include <vector>

#include "tool/cli/console.h"

namespace orvo {

void ShowTags(const std::vector<std::string>& files, Console& console);

} // namespace orvo
