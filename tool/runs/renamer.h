// Renaming files by a new name scheme, from their tags or from their old names.
#pragma once

#include <string>
#include <vector>

#include "tool/cli/console.h"
#include "tool/cli/options.h"

namespace orvo {

// Renames `from` to `to` unless `to` exists; then fails with EEXIST and changes nothing.
// A change of case alone on a file system that ignores case renames through a free name.
bool RenameNoReplace(const std::string& from, const std::string& to, int& err);

void RenameFiles(const std::vector<std::string>& files, const Options& options, Console& console);

} // namespace orvo
