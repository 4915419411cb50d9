// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming a file without ever replacing another.
#pragma once

#include <string>

namespace orvo {

// Renames `from` to `to` unless `to` exists; then fails with EEXIST and changes nothing.
// A change of case alone on a file system that ignores case renames through a free name.
bool RenameNoReplace(const std::string& from, const std::string& to, int& err);

} // namespace orvo
