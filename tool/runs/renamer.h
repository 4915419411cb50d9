// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming files by a new name scheme, from their tags or from their old names.
#pragma once

#include <string>
#include <vector>

#include "tool/cli/console.h"
#include "tool/cli/options.h"
#include "tool/disk/runjournal.h"

namespace orvo {

// The renames go into `journal`, durable before the first file moves.
void RenameFiles(const std::vector<std::string>& files, const Options& options, Console& console,
                 RunJournal& journal);

} // namespace orvo
