// SPDX-License-Identifier: GPL-3.0-or-later
// A file mapped read-only, so that large files are read where they lie instead of copied.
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

    void* map_ = nullptr;
    size_t size_ = 0;
    bool ok_ = false;
    std::string error_;
};

} // namespace orvo
