// SPDX-License-Identifier: GPL-3.0-or-later
// The piece stream against TagLib's in-memory stream: the input is an original of up to 4 KiB
// and a list of edits, each done on both; every read, length and position must agree, and so
// must the contents at the end, also when put together from the runs the replacer would write.
// Edits stay where TagLib's own stream is defined (it writes before its start, for one).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <taglib/tbytevectorstream.h>

#include "tool/contents/piecestream.h"

namespace {

// Takes numbers from the input, zeros once it runs out.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    unsigned byte() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned number() { return byte() << 8 | byte(); }
    const uint8_t* take(size_t& n) {
        n = std::min(n, size_ - std::min(at_, size_));
        const uint8_t* p = data_ + std::min(at_, size_);
        at_ += n;
        return p;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Same(bool same) {
    if (!same)
        std::abort();
}

void Edit(Input& in, orvo::Bytes original, orvo::PieceStream& pieces,
          TagLib::ByteVectorStream& memory) {
    const unsigned op = in.byte() % 7;
    const unsigned long length = static_cast<unsigned long>(memory.length());
    const unsigned long at = in.number() % (length + 16);
    const unsigned long n = in.number();
    const TagLib::ByteVector data(in.number() % 512, char('a' + op));
    switch (op) {
    case 0:
        pieces.seek(long(at));
        memory.seek(long(at));
        Same(pieces.readBlock(n) == memory.readBlock(n));
        break;
    case 1:
        pieces.seek(long(at));
        memory.seek(long(at));
        pieces.writeBlock(data);
        memory.writeBlock(data);
        break;
    case 2:
        if (at + n <= length) {
            pieces.insert(data, at, n);
            memory.insert(data, at, n);
        }
        break;
    case 3:
        if (at <= length) {
            pieces.removeBlock(at, n);
            memory.removeBlock(at, n);
        }
        break;
    case 4:
        pieces.truncate(long(at));
        memory.truncate(long(at));
        break;
    case 5: // bytes of the original put back after the contents
        if (at <= original.size()) {
            const unsigned long until = std::min<unsigned long>(at + n, original.size());
            pieces.appendOriginal(at, until);
            memory.insert(TagLib::ByteVector(reinterpret_cast<const char*>(original.data()) + at,
                                             static_cast<unsigned int>(until - at)),
                          length);
            pieces.seek(0);
            memory.seek(0);
        }
        break;
    default:
        pieces.seek(-long(n % (length + 1)), TagLib::IOStream::End);
        memory.seek(-long(n % (length + 1)), TagLib::IOStream::End);
        break;
    }
    Same(pieces.length() == memory.length() && pieces.tell() == memory.tell());
}

// The new contents as the replacer gets them: runs of the original and runs of new bytes.
std::string FromRuns(const orvo::PieceStream& pieces, const uint8_t* original) {
    std::string out;
    for (const orvo::PieceRun& run : pieces.runs())
        out.append(run.bytes ? run.bytes : reinterpret_cast<const char*>(original) + run.from,
                   run.length);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    size_t originalSize = in.number() % 4097;
    const uint8_t* original = in.take(originalSize);
    orvo::PieceStream pieces(orvo::Bytes(original, originalSize), "fuzz.mp3");
    TagLib::ByteVectorStream memory(
        TagLib::ByteVector(reinterpret_cast<const char*>(original), unsigned(originalSize)));
    for (int edits = 0; !in.empty() && edits < 256; ++edits)
        Edit(in, orvo::Bytes(original, originalSize), pieces, memory);
    Same(!pieces.refused());
    const TagLib::ByteVector contents = pieces.contents();
    Same(contents == *memory.data());
    Same(FromRuns(pieces, original) == std::string(contents.data(), contents.size()));
    Same(pieces.unchanged() ==
         (contents ==
          TagLib::ByteVector(reinterpret_cast<const char*>(original), unsigned(originalSize))));
    return 0;
}
