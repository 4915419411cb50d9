// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a file's path.
#pragma once

#include <string>

namespace orvo {

// The folder that holds `path`: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);
// The last part of `path`.
std::string NameOf(const std::string& path);
// The path of `name` in `folder`, as FolderOf() gives it.
std::string PathIn(const std::string& folder, const std::string& name);

// `path` in full: a relative one below the current folder, its "." parts dropped. Links are
// not followed.
std::string FullPath(const std::string& path);

// Lowercase extension of `path` without the dot; empty when there is none.
std::string ExtensionOf(const std::string& path);

// `path` without its extension and the dot before it; the whole path when it has none.
std::string StemOf(const std::string& path);

} // namespace orvo
