// SPDX-License-Identifier: GPL-3.0-or-later
// What a run does with the hidden files (disk/hiddennames.h) that a killed run left in a folder.
// Every hidden file is held under an exclusive flock() for as long as its run uses it, and is
// given its name only once it is held, so one that can be locked belongs to no live run:
// - a copy never replaced anything: the original is whole, the copy is removed;
// - a redo file holds the whole new contents of a file whose write in place may have stopped
//   half way; a patch file the new runs of such a file (disk/recoveryfile.h). They are written
//   again, then the recovery file is removed, but only when it proves that it belongs to the
//   file of its name: whole, of this version, made for that very file (device, inode, birth
//   time), which is either still as it was before the write (and then the result must keep its
//   audio) or was changed by that write alone. Anything else is left in place, never applied
//   and never removed, and named in one notice.
// - a patch set holds the patches of several files of the folder; each is finished as a patch
//   file would be, found by its inode. Those that cannot be are kept in a new set, made durable
//   before the old one goes, so that no patch that was finished is ever applied again.
// Only files of this user (or root) are taken, so that another's cannot write into ours.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tool/base/bytes.h"
#include "tool/disk/recoveryfile.h"
#include "tool/disk/status.h"

namespace orvo {

using RecoveryNotice = std::function<void(const std::string&)>;

// Whether the audio of `target` stays as it is when its contents `before` become `after`.
// Given by the caller, which knows the formats; without one no file that is still as it was
// before a write is written from a recovery file.
using AudioCheck = std::function<bool(const std::string& target, Bytes before, Bytes after)>;

// Removes what dead runs left in the folder open at `dir` (named `folder`) and finishes their
// writes in place. Each finished or doubtful case is told to `notice` as one line.
void RecoverFolder(int dir, const std::string& folder, const RecoveryNotice& notice,
                   const AudioCheck& check);
// The same for the folder `folder`, opened here.
void RecoverFolder(const std::string& folder, const RecoveryNotice& notice,
                   const AudioCheck& check);

// Once some patches of the set open at `fd` in the folder open at `dir`, named `name` there, are
// finished, leaves only the `left` ones of its `count`: the set goes when none is left; it stays
// whole when all are, or when no smaller set can be made; else a new set of them is made durable
// and named before the old one goes. `name` receives the name of the set that holds what is
// left; true when the old set was removed.
bool ShrinkSet(int dir, const std::string& folder, int fd, size_t count,
               const std::vector<SetMember>& left, std::string& name);

// Writes `size` bytes from `at` of `from` over `to` from its start, cuts `to` to that size and
// makes it durable: how a redo file is written over its file. Room is reserved first.
Status WriteOver(int from, uint64_t at, uint64_t size, int to);

} // namespace orvo
