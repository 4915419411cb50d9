// SPDX-License-Identifier: GPL-3.0-or-later
// A stream for TagLib that edits a file without copying it: the new contents are kept as pieces,
// runs of the original file and runs of new bytes. Saving a tag then costs what the tag costs,
// not what the file does: the new file is written from the pieces (the unchanged runs copied by
// the kernel), or, where every run of the original stays where it was, only the new runs are
// written in place.
//
// Reads, writes, inserts and removals behave as TagLib's in-memory stream does, byte for byte,
// so that a file saved through pieces equals one saved in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>

#include "tool/audio/guard.h"

namespace orvo {

// One run of the new contents: `length` bytes of the original from `from`, or, where `bytes` is
// not null, new bytes.
struct PieceRun {
    uint64_t from;
    uint64_t length;
    const char* bytes;
};

// New bytes at an offset of the new file.
struct Region {
    uint64_t offset;
    TagLib::ByteVector bytes;
};

class PieceStream : public TagLib::IOStream {
public:
    // `original` is the file's bytes as mapped; it must outlive the stream. `name` tells TagLib
    // the file's type.
    PieceStream(Bytes original, std::string name);
    // A stream that reads the same contents as `other` does now, for reading them back.
    PieceStream(const PieceStream& other);

    TagLib::FileName name() const override { return name_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0,
                unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return false; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return position_; }
    long length() override { return long(size_); }
    void truncate(long length) override;

    uint64_t size() const { return size_; }
    // The longest run of bytes one call can take or give: what a ByteVector holds.
    static constexpr uint64_t kLongestBlock = 0xffffffffu;
    // Whether TagLib asked for a read or a growth longer than kLongestBlock, which the stream
    // refused (as if it met the end of the file); then its contents are not to be written.
    bool refused() const { return refused_; }
    // Whether the contents are still the original's.
    bool unchanged() const;
    // Whether every run of the original still lies where it lay, so that writing the new runs
    // in place (and cutting or growing the file to its new size) makes the new file.
    bool keepsOffsets() const;
    // Whether the original's bytes [from, until) lie in the new contents as they were, one run
    // after the other (not necessarily where they lay).
    bool keepsRun(uint64_t from, uint64_t until) const;
    // The runs of new bytes, where they lie in the new file.
    std::vector<Region> newRegions() const;
    // `length` bytes of the new contents from `offset` (fewer at the end); nothing when they
    // would be more than kLongestBlock.
    TagLib::ByteVector read(uint64_t offset, uint64_t length) const;
    // The whole new contents, for formats that are checked in memory; nothing when they are
    // longer than kLongestBlock.
    TagLib::ByteVector contents() const;
    // The new contents, run by run, in order; the new bytes live as long as the stream.
    std::vector<PieceRun> runs() const;
    // Puts the original's bytes [from, until) after the contents, as they were.
    void appendOriginal(uint64_t from, uint64_t until);
    // For a new ID3v2 tag in front of the audio: grows its padding so that the audio keeps its
    // place within a disk block, where copies can share the original's blocks. Returns whether
    // it did.
    bool alignAfterLeadingTag(uint64_t block);
    // The same for FLAC metadata that moved the frames: grows the padding block that ends it.
    bool alignFlacFrames(uint64_t block);

private:
    struct Piece {
        bool original;
        uint64_t from; // offset in the original, or in `buffers_[buffer]`
        uint64_t length;
        size_t buffer;
    };
    void replace(uint64_t at, uint64_t removed, const TagLib::ByteVector& data);
    size_t split(uint64_t at); // index of the piece that starts at `at`
    // Where a search for the piece holding `at` starts: a piece's index and its offset.
    std::pair<size_t, uint64_t> firstPieceFrom(uint64_t at) const;

    Bytes original_;
    std::string name_;
    std::vector<Piece> pieces_;
    std::vector<std::shared_ptr<const TagLib::ByteVector>> buffers_;
    uint64_t size_ = 0;
    // A piece and where it starts, before or at the last one found (pieces_[hintIndex_] may be
    // the end).
    mutable size_t hintIndex_ = 0;
    mutable uint64_t hintStart_ = 0;
    long position_ = 0;
    bool refused_ = false;
};

// FLAC metadata blocks (from the first block's header on) that end with a padding block flagged
// last, with that block grown by `more` zero bytes; nothing for any other bytes or where the
// block would outgrow its 24-bit length.
std::optional<TagLib::ByteVector> GrownFlacPadding(const TagLib::ByteVector& metadata,
                                                   uint64_t more);

// A new ID3v2 tag (the whole of it, padding included) whose padding is grown so that what
// follows it lies where the audio lay in the original (`audioAt`), within a block of `block`
// bytes. Nothing when it needs no more padding or has a footer that would have to move.
std::optional<TagLib::ByteVector> AlignedLeadingTag(const TagLib::ByteVector& tag, uint64_t audioAt,
                                                    uint64_t block);

} // namespace orvo
