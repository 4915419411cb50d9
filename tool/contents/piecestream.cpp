// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/contents/piecestream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "tool/audio/id3v2.h"
#include "tool/base/bytes.h"
#include "tool/contents/mappedfile.h"

namespace orvo {

namespace {

// Reads of the original this long are read whole, not page by page (contents/mappedfile.h).
constexpr uint64_t kReadWholeFrom = uint64_t(64) << 10;

// The bytes to add before what would now start at `now` so that it lies where it lay, at `was`,
// within a block.
uint64_t PaddingToKeepPlace(uint64_t was, uint64_t now, uint64_t block) {
    return (was % block + block - now % block) % block;
}

} // namespace

PieceStream::PieceStream(Bytes original, std::string name)
    : original_(original), name_(std::move(name)), size_(original.size()) {
    if (size_ > 0)
        pieces_.push_back({true, 0, size_, 0});
}

PieceStream::PieceStream(const PieceStream& other)
    : TagLib::IOStream(), original_(other.original_), name_(other.name_), pieces_(other.pieces_),
      buffers_(other.buffers_), size_(other.size_), refused_(other.refused_) {}

// TagLib edits and reads a file from its front to its back, so a search for a piece starts at
// the last one found rather than at the first: renumbering the pages of an Ogg file makes
// thousands of pieces.
std::pair<size_t, uint64_t> PieceStream::firstPieceFrom(uint64_t at) const {
    return at >= hintStart_ ? std::pair(hintIndex_, hintStart_) : std::pair(size_t(0), uint64_t(0));
}

size_t PieceStream::split(uint64_t at) {
    auto [i, start] = firstPieceFrom(at);
    for (; i < pieces_.size(); ++i) {
        Piece& p = pieces_[i];
        if (at == start)
            break;
        if (at < start + p.length) {
            Piece tail = p;
            const uint64_t head = at - start;
            p.length = head;
            tail.from += head;
            tail.length -= head;
            pieces_.insert(pieces_.begin() + long(i) + 1, tail);
            start = at;
            ++i;
            break;
        }
        start += p.length;
    }
    hintIndex_ = i;
    hintStart_ = start;
    return i;
}

// Replaces `removed` bytes at `at` by `data`: every edit of the stream comes down to this.
void PieceStream::replace(uint64_t at, uint64_t removed, const TagLib::ByteVector& data) {
    at = std::min(at, size_);
    removed = std::min(removed, size_ - at);
    const size_t first = split(at);
    const size_t last = split(at + removed);
    pieces_.erase(pieces_.begin() + long(first), pieces_.begin() + long(last));
    if (!data.isEmpty()) {
        buffers_.push_back(std::make_shared<const TagLib::ByteVector>(data));
        pieces_.insert(pieces_.begin() + long(first),
                       Piece{false, 0, data.size(), buffers_.size() - 1});
    }
    size_ = size_ - removed + data.size();
    hintIndex_ = first; // the pieces before it did not change
    hintStart_ = at;
}

TagLib::ByteVector PieceStream::read(uint64_t offset, uint64_t length) const {
    TagLib::ByteVector out;
    if (offset >= size_)
        return out;
    length = std::min(length, size_ - offset);
    // A ByteVector counts its bytes in 32 bits: a longer read would be cut short in its size
    // but copied whole.
    if (length > kLongestBlock)
        return out;
    out.resize(static_cast<unsigned int>(length));
    char* to = out.data();
    auto [i, start] = firstPieceFrom(offset);
    for (; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        const uint64_t end = start + p.length;
        if (end <= offset) { // passed over; the next read starts here or later
            hintIndex_ = i + 1;
            hintStart_ = end;
        }
        if (end > offset && start < offset + length) {
            const uint64_t from = std::max(start, offset);
            const uint64_t until = std::min(end, offset + length);
            const uint64_t inPiece = p.from + (from - start);
            const char* src = p.original ? reinterpret_cast<const char*>(original_.data()) + inPiece
                                         : buffers_[p.buffer]->data() + inPiece;
            if (p.original && until - from >= kReadWholeFrom)
                WillReadWhole(original_.subspan(size_t(inPiece), size_t(until - from)));
            std::memcpy(to + (from - offset), src, size_t(until - from));
        }
        start = end;
        if (start >= offset + length)
            break;
    }
    return out;
}

TagLib::ByteVector PieceStream::contents() const {
    return read(0, size_);
}

TagLib::ByteVector PieceStream::readBlock(unsigned long length) {
    if (length == 0 || position_ < 0 || uint64_t(position_) >= size_)
        return {};
    if (std::min<uint64_t>(length, size_ - uint64_t(position_)) > kLongestBlock) {
        refused_ = true;
        return {};
    }
    TagLib::ByteVector v = read(uint64_t(position_), length);
    position_ += long(v.size());
    return v;
}

void PieceStream::writeBlock(const TagLib::ByteVector& data) {
    const uint64_t at = uint64_t(std::max(position_, 0L));
    if (at > size_) { // past the end: the gap reads as zeros, as TagLib's streams fill it
        truncate(long(at));
        if (size_ != at)
            return;
    }
    replace(at, data.size(), data);
    position_ = long(at + data.size());
}

void PieceStream::insert(const TagLib::ByteVector& data, unsigned long start,
                         unsigned long replaced) {
    replace(start, replaced, data);
    position_ = long(std::min<uint64_t>(start, size_) + data.size());
}

void PieceStream::removeBlock(unsigned long start, unsigned long length) {
    replace(start, length, {});
    position_ = long(size_);
}

// Offsets come from size fields of the file: a sum that overflows leaves the position past any
// end, where reads give nothing, instead of wrapping around.
void PieceStream::seek(long offset, Position p) {
    const long base = p == Beginning ? 0 : p == Current ? position_ : long(size_);
    long to = 0;
    position_ = __builtin_add_overflow(base, offset, &to) ? (offset < 0 ? -1 : LONG_MAX) : to;
}

void PieceStream::truncate(long length) {
    const uint64_t to = uint64_t(std::max(length, 0L));
    if (to > size_ && to - size_ > kLongestBlock) {
        refused_ = true;
        return;
    }
    if (to < size_)
        replace(to, size_ - to, {});
    else if (to > size_)
        replace(size_, 0, TagLib::ByteVector(static_cast<unsigned int>(to - size_), '\0'));
}

bool PieceStream::unchanged() const {
    if (size_ != original_.size())
        return false;
    uint64_t at = 0;
    for (const Piece& p : pieces_) {
        // A run of the original elsewhere may still hold the same bytes.
        const void* bytes = p.original ? static_cast<const void*>(original_.data() + p.from)
                                       : buffers_[p.buffer]->data() + p.from;
        if ((!p.original || p.from != at) &&
            std::memcmp(bytes, original_.data() + at, size_t(p.length)) != 0)
            return false;
        at += p.length;
    }
    return true;
}

bool PieceStream::keepsOffsets() const {
    uint64_t at = 0;
    for (const Piece& p : pieces_) {
        if (p.original && p.from != at)
            return false;
        at += p.length;
    }
    return true;
}

bool PieceStream::keepsRun(uint64_t from, uint64_t until) const {
    if (from >= until)
        return true;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        if (!p.original || from < p.from || from >= p.from + p.length)
            continue;
        // The run starts in this piece; the pieces after it must go on where it stops.
        uint64_t reached = p.from + p.length;
        for (size_t k = i + 1; reached < until && k < pieces_.size(); ++k) {
            if (!pieces_[k].original || pieces_[k].from != reached)
                break;
            reached += pieces_[k].length;
        }
        if (reached >= until)
            return true;
    }
    return false;
}

std::vector<Region> PieceStream::newRegions() const {
    std::vector<Region> regions;
    uint64_t at = 0;
    for (const Piece& p : pieces_) {
        if (!p.original) {
            const TagLib::ByteVector& b = *buffers_[p.buffer];
            const TagLib::ByteVector part =
                p.from == 0 && p.length == b.size()
                    ? b
                    : b.mid(static_cast<unsigned int>(p.from), static_cast<unsigned int>(p.length));
            if (!regions.empty() && regions.back().offset + regions.back().bytes.size() == at)
                regions.back().bytes.append(part);
            else
                regions.push_back({at, part});
        }
        at += p.length;
    }
    return regions;
}

std::vector<PieceRun> PieceStream::runs() const {
    std::vector<PieceRun> runs;
    for (const Piece& p : pieces_)
        runs.push_back(
            {p.from, p.length, p.original ? nullptr : buffers_[p.buffer]->data() + p.from});
    return runs;
}

void PieceStream::appendOriginal(uint64_t from, uint64_t until) {
    until = std::min<uint64_t>(until, original_.size());
    if (from >= until)
        return;
    pieces_.push_back({true, from, until - from, 0});
    size_ += until - from;
}

bool PieceStream::alignAfterLeadingTag(uint64_t block) {
    // The first piece holds the whole new tag, and the audio follows as a run of the original.
    if (pieces_.size() < 2 || pieces_[0].original || !pieces_[1].original)
        return false;
    const std::optional<TagLib::ByteVector> grown =
        AlignedLeadingTag(read(0, pieces_[0].length), pieces_[1].from, block);
    if (!grown)
        return false;
    replace(0, pieces_[0].length, *grown);
    return true;
}

bool PieceStream::alignFlacFrames(uint64_t block) {
    // "fLaC", then the new metadata whole, then the frames as a run of the original to its end.
    if (pieces_.size() != 3 || !pieces_[0].original || pieces_[0].from != 0 ||
        pieces_[1].original || !pieces_[2].original ||
        pieces_[2].from + pieces_[2].length != original_.size())
        return false;
    const uint64_t head = pieces_[0].length, at = head + pieces_[1].length;
    const uint64_t pad = PaddingToKeepPlace(pieces_[2].from, at, block);
    if (pad == 0)
        return false;
    const std::optional<TagLib::ByteVector> grown =
        GrownFlacPadding(read(head, pieces_[1].length), pad);
    if (!grown)
        return false;
    replace(head, pieces_[1].length, *grown);
    return true;
}

std::optional<TagLib::ByteVector> GrownFlacPadding(const TagLib::ByteVector& metadata,
                                                   uint64_t more) {
    const auto* d = reinterpret_cast<const unsigned char*>(metadata.data());
    const uint64_t size = metadata.size();
    for (uint64_t at = 0; size - at >= 4;) {
        const uint64_t length = Be24(d + at + 1), end = at + 4 + length;
        if (end > size)
            return std::nullopt;
        if (!(d[at] & 0x80)) {
            at = end;
            continue;
        }
        // The last block: padding that ends the bytes, with room in its length field.
        if ((d[at] & 0x7F) != 1 || end != size || length + more >= (uint64_t(1) << 24))
            return std::nullopt;
        TagLib::ByteVector grown = metadata;
        grown.resize(static_cast<unsigned int>(size + more), '\0');
        PutBe24(reinterpret_cast<unsigned char*>(grown.data()) + at + 1, uint32_t(length + more));
        return grown;
    }
    return std::nullopt;
}

std::optional<TagLib::ByteVector> AlignedLeadingTag(const TagLib::ByteVector& tag, uint64_t audioAt,
                                                    uint64_t block) {
    const uint64_t tagSize = tag.size();
    const Bytes bytes(reinterpret_cast<const unsigned char*>(tag.data()), tag.size());
    // The whole tag, and no footer, which would have to move.
    const std::optional<Id3v2Header> header = ReadId3v2Header(bytes);
    if (!header || header->hasFooter() || Id3v2ClaimedEnd(bytes) != tagSize)
        return std::nullopt;
    const uint64_t claimed = tagSize - 10;
    const uint64_t pad = PaddingToKeepPlace(audioAt, tagSize, block);
    if (pad == 0 || claimed + pad >= (1u << 28))
        return std::nullopt;
    TagLib::ByteVector grown = tag;
    grown.resize(static_cast<unsigned int>(tagSize + pad), '\0');
    PutSynchsafe28(reinterpret_cast<unsigned char*>(grown.data()) + 6, uint32_t(claimed + pad));
    return grown;
}

} // namespace orvo
