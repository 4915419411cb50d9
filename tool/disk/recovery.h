// SPDX-License-Identifier: GPL-3.0-or-later
// What a run does with the hidden files (disk/hiddennames.h) that a killed run left in a folder.
// Every hidden file is held under an exclusive flock() for as long as its run uses it, so one
// that can be locked belongs to no live run:
// - a copy never replaced anything: the original is whole, the copy is removed;
// - a redo file holds the whole new contents of a file whose write in place may have stopped
//   half way: they are written again, then it is removed;
// - a patch file that is whole holds the new runs of a file that may be half written: they are
//   written again, then it is removed. One that is torn was never durable, so its run had not
//   begun to write: it is dropped.
// Only files of this user (or root) are taken, so that another's cannot write into ours.
#pragma once

#include <functional>
#include <string>

#include "tool/disk/status.h"

namespace orvo {

// Removes what dead runs left in `folder` and finishes their writes in place. Each finished or
// doubtful case is told to `notice` as one line.
void RecoverFolder(const std::string& folder,
                   const std::function<void(const std::string&)>& notice);

// Writes the whole contents of `from` over `to` from its start, cuts `to` to that size and makes
// it durable: how a redo file is written over its file.
Status WriteOver(int from, int to);

} // namespace orvo
