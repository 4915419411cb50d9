// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the atoms of an MP4 file fit the file, judged before TagLib reads or saves it. TagLib
// trusts every size and count it finds: an atom larger than its parent makes it read past where
// it should, and a chunk-offset table that claims billions of entries keeps it looping (and
// growing the file it saves) for minutes. A file whose atoms do not fit is left alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tool/audio/readat.h"
#include "tool/base/bytes.h"

namespace orvo {

// Whether, in a file of `size` bytes, every atom lies within its parent and the file, the
// containers nest at most 16 deep and hold at most 100,000 atoms in all, and every table that
// TagLib walks by a count of fixed-size entries (chunk offsets, samples) holds that many. Only
// the headers are read, so the cost grows with the number of atoms, not with the file's size.
bool Mp4AtomsFit(uint64_t size, const ReadAt& read);
bool Mp4AtomsFit(Bytes file);

} // namespace orvo
