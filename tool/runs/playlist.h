// SPDX-License-Identifier: GPL-3.0-or-later
// Extended M3U playlists: grouping, sorting, naming and writing.
#pragma once

#include <string>
#include <vector>

#include "tool/cli/console.h"
#include "tool/cli/options.h"
#include "tool/disk/runjournal.h"

namespace orvo {

// Each playlist written goes into `journal` before it is written.
void MakePlaylists(const std::vector<std::string>& files, const Options& options, Console& console,
                   RunJournal& journal);

// The path of `file` as a playlist in `folder` refers to it: relative where it lies below the
// folder, absolute otherwise. Both paths are absolute.
std::string PlaylistEntry(const std::string& folder, const std::string& file);

} // namespace orvo
