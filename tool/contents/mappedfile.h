// SPDX-License-Identifier: GPL-3.0-or-later
// A file mapped read-only, so that large files are read where they lie instead of copied.
//
// A change of tags reads a few places of a large file: its start and end, where tags lie, and
// the headers between. A fault on a page not yet read would read the pages around it too, as
// much as the file system reads ahead (4 MiB on btrfs): most of a file whose pages are not
// cached, as after a copy that shared its blocks. So the mapping reads the page faulted alone,
// but for its start and end, asked for at once, and the spans read whole (WillReadWhole).
#pragma once

#include <string>

#include "tool/base/bytes.h"

namespace orvo {

class MappedFile {
public:
    // Maps the file open at `fd`, which stays the caller's.
    explicit MappedFile(int fd);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    Bytes bytes() const {
        return ok_ ? Bytes(static_cast<const unsigned char*>(map_), map_ ? size_ : 0) : Bytes();
    }

private:
    void map(int fd);
    void adviseReads();

    void* map_ = nullptr;
    size_t size_ = 0;
    bool ok_ = false;
    std::string error_;
};

// The pages of `span`, a part of a mapped file, are about to be read one after the other: a fault
// there reads the pages after it too, in large reads, as the file system reads ahead.
void WillReadWhole(Bytes span);

} // namespace orvo
