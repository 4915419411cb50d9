// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/contents/mappedfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (ok_ && map_)
        adviseReads();
}

namespace {

// The pages of `span` of the mapping, as madvise() takes them: from the page that holds its
// first byte.
void Advise(Bytes span, int advice) {
    if (span.empty())
        return;
    static const uintptr_t kPage = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(span.data()) & ~(kPage - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(span.data()) + span.size();
    ::madvise(reinterpret_cast<void*>(from), to - from, advice);
}

} // namespace

// Where tags lie, the start and the end of the file are asked for at once, without waiting.
void MappedFile::adviseReads() {
    constexpr size_t kEnds = size_t(256) << 10;
    const Bytes all = bytes();
    Advise(all, MADV_RANDOM);
    Advise(all.first(std::min(kEnds, all.size())), MADV_WILLNEED);
    Advise(all.last(std::min(kEnds, all.size())), MADV_WILLNEED);
}

MappedFile::~MappedFile() {
    if (map_)
        ::munmap(map_, size_);
}

void WillReadWhole(Bytes span) {
    Advise(span, MADV_NORMAL);
    Advise(span, MADV_WILLNEED); // the first of it now
}

} // namespace orvo
