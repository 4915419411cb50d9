#include "tool/contents/mappedfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

MappedFile::MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return;
    }
    map(fd);
    ::close(fd);
}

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
