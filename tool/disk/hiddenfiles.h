// SPDX-License-Identifier: GPL-3.0-or-later
// Making the hidden files that orvo keeps beside the files it changes (disk/hiddennames.h): made
// without a name where the file system allows, so that a run stopped early leaves nothing, and
// named once their contents are whole.
#pragma once

#include <string>

#include "tool/base/fd.h"
#include "tool/disk/hiddennames.h"

namespace orvo {

// A new hidden file in the folder open at `dir`, held under flock before any other process can
// see it, so that no other run takes it for a leftover: a file without a name, which gets one
// once written; where the file system has none such, a copy named at once (`name`), which the
// lock then follows closely. Nothing when the folder takes no new file (errno tells why).
Fd MakeHiddenFile(int dir, const std::string& target, std::string& name);

// Gives the hidden file open at `fd` (named `name` already, or not) a name of the kind of
// `hidden` beside `target`, in the folder open at `dir`; `name` receives it.
bool NameHiddenFile(int dir, int fd, const std::string& target, const HiddenName& hidden,
                    std::string& name);

// Opens and locks the hidden file `name` in the folder open at `dir` (or AT_FDCWD) when no live
// run holds it: a run holds each of its own under flock from the moment it has a name. Nothing
// when it is in use, gone, not a regular file or not ours to take: only files of this user (or
// root) are taken, since another user's could be planted to write its contents into ours;
// `another` (when given) is then set.
Fd TakeAbandoned(int dir, const std::string& name, bool* another = nullptr);

} // namespace orvo
