// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/audio/mp4atoms.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace orvo {

namespace {

constexpr int kDeepest = 16;
constexpr uint64_t kMostAtoms = 100000;

// The atoms that TagLib reads as containers, and the bytes before their first child.
struct Container {
    const char* name;
    uint64_t skip;
};
constexpr Container kContainers[] = {
    {"moov", 0}, {"udta", 0}, {"mdia", 0}, {"meta", 4}, {"ilst", 0}, {"stbl", 0},
    {"minf", 0}, {"moof", 0}, {"traf", 0}, {"trak", 0}, {"stsd", 8},
};

// The tables of fixed-size entries: after the version and flags, a count, then the entries.
struct CountedTable {
    const char* name;
    uint64_t entry;
};
constexpr CountedTable kCountedTables[] = {
    {"stco", 4}, {"co64", 8}, {"stts", 8}, {"stss", 4}, {"stsc", 12}, {"ctts", 8},
};

template <typename Row, size_t N>
const Row* RowOf(const Row (&rows)[N], const unsigned char* name) {
    const auto it = std::find_if(std::begin(rows), std::end(rows), [name](const Row& r) {
        return std::memcmp(r.name, name, 4) == 0;
    });
    return it == std::end(rows) ? nullptr : it;
}

class AtomWalk {
public:
    AtomWalk(uint64_t size, const ReadAt& read) : size_(size), read_(read) {}

    // The atoms in [from, end), and all below them.
    bool fit(uint64_t from, uint64_t end, int depth) {
        if (depth > kDeepest)
            return false;
        // As TagLib does, fewer than 8 bytes left at the end of a container are not an atom.
        for (uint64_t at = from; end - at >= 8;) {
            uint64_t length = 0, header = 0;
            unsigned char name[4];
            if (++atoms_ > kMostAtoms || !readHeader(at, end, length, header, name))
                return false;
            if (const Container* c = RowOf(kContainers, name)) {
                const uint64_t skip =
                    std::memcmp(name, "meta", 4) == 0 ? metaSkip(at + header) : c->skip;
                if (length - header < skip || !fit(at + header + skip, at + length, depth + 1))
                    return false;
            }
            if (const CountedTable* t = RowOf(kCountedTables, name))
                if (!countFits(at + header, length - header, t->entry))
                    return false;
            if (at + length == size_) // what runs to the end of the file ends every container
                break;
            at += length;
        }
        return true;
    }

private:
    // An atom's length, header included, checked to lie within [at, end).
    bool readHeader(uint64_t at, uint64_t end, uint64_t& length, uint64_t& header,
                    unsigned char* name) {
        unsigned char h[16];
        if (!read_(at, h, 8))
            return false;
        std::memcpy(name, h + 4, 4);
        length = Be32(h);
        header = 8;
        if (length == 1) {
            if (end - at < 16 || !read_(at + 8, h + 8, 8))
                return false;
            length = Be64(h + 8);
            header = 16;
        } else if (length == 0) {
            length = size_ - at; // TagLib: to the end of the file, wherever its parent ends
        }
        return length >= header && length <= end - at;
    }

    // A meta atom has a version and flags before its children, but not in QuickTime's files,
    // where a child's name stands where the first child of the other kind has its own.
    uint64_t metaSkip(uint64_t payloadAt) {
        static constexpr const char* kChildren[] = {"hdlr", "ilst", "mhdr", "ctry", "lang"};
        unsigned char name[4];
        if (payloadAt + 8 > size_ || !read_(payloadAt + 4, name, 4))
            return 4;
        return std::any_of(std::begin(kChildren), std::end(kChildren),
                           [&name](const char* c) { return std::memcmp(c, name, 4) == 0; })
                   ? 0
                   : 4;
    }

    bool countFits(uint64_t payloadAt, uint64_t payload, uint64_t entry) {
        unsigned char count[4];
        if (payload < 8 || !read_(payloadAt + 4, count, 4))
            return false;
        return Be32(count) <= (payload - 8) / entry;
    }

    uint64_t size_;
    const ReadAt& read_;
    uint64_t atoms_ = 0;
};

} // namespace

bool Mp4AtomsFit(uint64_t size, const ReadAt& read) {
    return AtomWalk(size, read).fit(0, size, 0);
}

bool Mp4AtomsFit(Bytes file) {
    return Mp4AtomsFit(file.size(), ReaderOf(file));
}

} // namespace orvo
