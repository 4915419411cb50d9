// SPDX-License-Identifier: GPL-3.0-or-later
// What a change does to a file, as the run journal keeps it (disk/runjournal.h): the runs of
// bytes from before that the new contents keep, and the bytes before and after where they keep
// none: for a tag written, the tag's bytes, not the audio around it.
#pragma once

#include <cstdint>
#include <string>

#include "tool/disk/replacer.h"
#include "tool/disk/runjournal.h"

namespace orvo {

// The change of `path` from the file open at `before` (of `sizeBefore` bytes; -1 where there
// was none) to `contents`. False, errno set, when the bytes before cannot be read.
bool ChangeOf(const std::string& path, int before, uint64_t sizeBefore, const NewContents& contents,
              FileChange& change);

// The runs of bytes of `before` found again in `after` where only what lies in front of them
// or behind them changed, each at least `least` bytes long and none overlapping another in
// `before`.
std::vector<KeptSpan> KeptSpans(Bytes before, Bytes after, uint64_t least);

} // namespace orvo
