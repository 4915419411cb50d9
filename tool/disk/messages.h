// SPDX-License-Identifier: GPL-3.0-or-later
// The texts that the failures and notices of disk/ are printed as: one table for all of them.
#pragma once

#include <string>

#include "tool/disk/status.h"

namespace orvo {

std::string MessageOf(const Status& status);

// What a run made of a redo or patch file that a killed run left.
enum class Recovered { Finished, LeftAlone };

// `path` is the file finished, or the hidden file left alone for `reason`.
std::string NoticeOf(Recovered what, const std::string& path, const Status& reason = {});

} // namespace orvo
