// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/contents/mappedfile.h"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>

namespace orvo {

MappedFile::MappedFile(int fd) {
    map(fd);
}

void MappedFile::map(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    size_ = size_t(st.st_size);
    if (size_ > 0) {
        map_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map_ == MAP_FAILED) {
            error_ = std::string("cannot read the file: ") + std::strerror(errno);
            map_ = nullptr;
        }
    }
    ok_ = error_.empty();
}

MappedFile::~MappedFile() {
    if (map_)
        ::munmap(map_, size_);
}

} // namespace orvo
