// SPDX-License-Identifier: GPL-3.0-or-later
// Taking back a run that its journal kept (disk/runjournal.h), and listing the runs kept.
#pragma once

#include "tool/cli/console.h"
#include "tool/cli/options.h"
#include "tool/disk/runjournal.h"
#include "tool/runs/writepolicy.h"

namespace orvo {

// Takes back run `options.run`, or the last one still in effect that is not itself an undo:
// its renames in reverse order, then its files, newest first. A file is given back its bytes
// from before only while it is as the run left it; one changed since is named and left alone.
// The undo is a run of its own, kept in `journal`, so that it can be taken back in turn.
void UndoRun(const Options& options, const WritePolicy& policy, Console& console,
             RunJournal& journal);

// Lists the runs kept, or with `options.run` what that run changed.
void ShowHistory(const Options& options, Console& console);

} // namespace orvo
