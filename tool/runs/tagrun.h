// SPDX-License-Identifier: GPL-3.0-or-later
// The runs that change tags: writing fields and removing tags.
#pragma once

#include <string>
#include <vector>

#include "tool/cli/console.h"
#include "tool/cli/options.h"
#include "tool/disk/runjournal.h"
#include "tool/runs/writepolicy.h"

namespace orvo {

// Tag, Remove and RemoveId3v2 modes. Prints each file's changes and the summary line.
// Each change goes into `journal` before it is made.
void WriteTags(const std::vector<std::string>& files, const Options& options,
               const WritePolicy& policy, Console& console, RunJournal& journal);

} // namespace orvo
