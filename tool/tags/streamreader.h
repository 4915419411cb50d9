// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file that TagLib has open, through its stream or the file itself, at offsets: for
// the checks of guard.h and the raw tag readers, which see the bytes TagLib sees.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <taglib/tbytevector.h>

#include "tool/audio/readat.h"

namespace orvo {

// A reader of a TagLib::IOStream or TagLib::File. It leaves the position where its last read
// ended: every caller seeks before it reads or writes again, as TagLib itself does.
template <typename Stream> ReadAt StreamReader(Stream& stream) {
    return [&stream](uint64_t offset, unsigned char* out, size_t n) {
        stream.seek(long(offset));
        const TagLib::ByteVector got = stream.readBlock(static_cast<unsigned long>(n));
        if (got.size() != n)
            return false;
        std::copy(got.begin(), got.end(), out);
        return true;
    };
}

// Its length; 0 where it cannot tell.
template <typename Stream> uint64_t StreamLength(Stream& stream) {
    const long length = stream.length();
    return length > 0 ? uint64_t(length) : 0;
}

} // namespace orvo
