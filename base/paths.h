// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace orvo {

// The platform's folder separator, which the path rules of the program treat the way the
// original Windows rules treat a backslash.
QChar PathSeparator();

// The path with exactly one separator added at its end unless it already ends in one.
QString EnsureTrailingBackslash(const QString& path);

// Called with exactly one of the two. A file name (wildcards allowed) must match at least one
// entry that is neither a folder nor hidden; a folder must exist. Empty arguments give false.
bool PathExists(const std::optional<QString>& fileName, const std::optional<QString>& folder = {});

// False for a path holding a double quote or a line break: the job files quote every path and
// are read line by line, so such a path would end its quoted argument early (and could smuggle
// words into the tool's command line) or be split. The file list refuses such a path as it comes
// in, and a job refuses it again before it writes anything.
bool JobFilesCanCarry(const QString& path);

} // namespace orvo
