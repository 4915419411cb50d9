// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/filechange.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "tool/base/checksums.h"
#include "tool/base/fileio.h"

namespace orvo {

namespace {

// Whole new contents up to this size are compared with the file before, to keep only their
// differences; larger ones come in runs of the original already.
constexpr uint64_t kComparedUpTo = uint64_t(64) << 20;
// Runs of equal bytes shorter than this are kept as bytes: a span costs as much to store.
constexpr uint64_t kLeastKept = 64;

// The maximal runs where before[i] == after[i + shift] that hold a whole block of `least` bytes
// at a multiple of `least` from the start (so every run of at least twice `least` bytes, and
// most shorter ones): blocks that differ are passed over one comparison each.
void EqualRuns(Bytes before, Bytes after, int64_t shift, uint64_t least,
               std::vector<KeptSpan>& out) {
    const int64_t from = std::max<int64_t>(0, -shift);
    const int64_t to = std::min<int64_t>(int64_t(before.size()), int64_t(after.size()) - shift);
    const int64_t block = int64_t(least);
    const auto same = [&](int64_t i, int64_t n) {
        return std::memcmp(&before[size_t(i)], &after[size_t(i + shift)], size_t(n)) == 0;
    };
    int64_t done = from; // where the last run found ends
    for (int64_t i = from; i + block <= to;) {
        if (!same(i, block)) {
            i += block;
            continue;
        }
        int64_t start = i, end = i + block;
        while (start > done && before[size_t(start - 1)] == after[size_t(start - 1 + shift)])
            --start;
        while (end + block <= to && same(end, block))
            end += block;
        while (end < to && before[size_t(end)] == after[size_t(end + shift)])
            ++end;
        out.push_back({uint64_t(start), uint64_t(start + shift), uint64_t(end - start)});
        done = i = end;
    }
}

// Whether no two of `spans` share a byte of the file before, as the runs of pieces never do.
bool AlreadyDisjoint(std::vector<KeptSpan> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const KeptSpan& a, const KeptSpan& b) { return a.before < b.before; });
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i - 1].before + spans[i - 1].length > spans[i].before)
            return false;
    return true;
}

// `spans` in order of preference, cut so that no two share a byte of the file before.
std::vector<KeptSpan> Disjoint(const std::vector<KeptSpan>& spans) {
    if (AlreadyDisjoint(spans))
        return spans;
    std::vector<KeptSpan> taken;
    for (const KeptSpan& span : spans) {
        std::vector<KeptSpan> pieces{span};
        for (const KeptSpan& t : taken) {
            std::vector<KeptSpan> left;
            for (const KeptSpan& p : pieces) {
                const uint64_t end = p.before + p.length, tEnd = t.before + t.length;
                if (end <= t.before || tEnd <= p.before) {
                    left.push_back(p);
                    continue;
                }
                if (p.before < t.before)
                    left.push_back({p.before, p.after, t.before - p.before});
                if (end > tEnd)
                    left.push_back({tEnd, p.after + (tEnd - p.before), end - tEnd});
            }
            pieces = std::move(left);
        }
        taken.insert(taken.end(), pieces.begin(), pieces.end());
    }
    return taken;
}

// The parts of [0, size) that no span covers, by the spans' offsets `at`.
template <typename At>
std::vector<std::pair<uint64_t, uint64_t>> Gaps(const std::vector<KeptSpan>& spans, uint64_t size,
                                                At at) {
    std::vector<std::pair<uint64_t, uint64_t>> covered;
    for (const KeptSpan& s : spans)
        covered.emplace_back(s.*at, s.*at + s.length);
    std::sort(covered.begin(), covered.end());
    std::vector<std::pair<uint64_t, uint64_t>> gaps;
    uint64_t pos = 0;
    for (const auto& [from, to] : covered) {
        if (from > pos)
            gaps.emplace_back(pos, from);
        pos = std::max(pos, to);
    }
    if (pos < size)
        gaps.emplace_back(pos, size);
    return gaps;
}

// Reads the bytes between the kept spans of a file, which may be many small ones (the page heads
// of an Ogg file), a window of up to kWindow at a time rather than a read for each.
class WindowReader {
public:
    WindowReader(int fd, uint64_t size) : fd_(fd), size_(size) {}
    bool read(uint64_t from, uint64_t to, std::string& out) {
        if (from < at_ || to > at_ + window_.size()) {
            at_ = from;
            window_.resize(size_t(std::max(to - from, std::min(kWindow, size_ - from))));
            if (!ReadAllAt(fd_, window_.data(), window_.size(), at_))
                return false;
        }
        out.assign(window_, size_t(from - at_), size_t(to - from));
        return true;
    }

private:
    static constexpr uint64_t kWindow = uint64_t(1) << 20;
    int fd_;
    uint64_t size_;
    uint64_t at_ = 0;
    std::string window_;
};

// The bytes of the new contents, asked for from the front to the back: the runs already passed
// are not walked again (an Ogg file whose pages were renumbered has thousands).
class NewBytes {
public:
    explicit NewBytes(const NewContents& contents) : contents_(contents) {}

    // The bytes [from, to), where `from` is not before the last call's.
    bool read(uint64_t from, uint64_t to, std::string& out) {
        out.clear();
        const std::vector<ContentRun>& runs = contents_.runs;
        while (next_ < runs.size() && at_ + runs[next_].length <= from)
            at_ += runs[next_++].length;
        uint64_t at = at_;
        for (size_t i = next_; i < runs.size() && at < to; at += runs[i++].length) {
            const ContentRun& r = runs[i];
            const uint64_t lo = std::max(from, at), hi = std::min(to, at + r.length);
            if (lo >= hi)
                continue;
            const uint64_t size = out.size();
            out.resize(size_t(size + hi - lo));
            if (r.source == RunSource::NewBytes)
                std::memcpy(out.data() + size, r.bytes.data() + (lo - at), size_t(hi - lo));
            else if (!ReadAllAt(contents_.original->fd, out.data() + size, size_t(hi - lo),
                                r.from + (lo - at)))
                return false;
        }
        return true;
    }

private:
    const NewContents& contents_;
    size_t next_ = 0; // the first run that does not end before the last `from`
    uint64_t at_ = 0; // where it starts
};

// The bytes of the file before where the caller of the replacer holds them all.
std::optional<Bytes> HeldBytes(const NewContents& contents, uint64_t sizeBefore) {
    if (!contents.original || contents.original->bytes.size() != sizeBefore)
        return std::nullopt;
    return contents.original->bytes;
}

// The spans the runs of the original give, or, for whole new bytes, those found by comparing;
// no two share a byte of the file before.
bool FindKept(int before, uint64_t sizeBefore, const NewContents& contents,
              std::vector<KeptSpan>& kept) {
    uint64_t at = 0;
    for (const ContentRun& r : contents.runs) {
        if (r.source == RunSource::Original && r.length > 0)
            kept.push_back({r.from, at, r.length});
        at += r.length;
    }
    kept = Disjoint(kept);
    if (!kept.empty() || before < 0 || contents.runs.size() != 1 || sizeBefore == 0 ||
        sizeBefore > kComparedUpTo)
        return true;
    if (const std::optional<Bytes> held = HeldBytes(contents, sizeBefore)) {
        kept = KeptSpans(*held, contents.runs.front().bytes, kLeastKept);
        return true;
    }
    std::string old(size_t(sizeBefore), '\0');
    if (!ReadAllAt(before, old.data(), old.size(), 0))
        return false;
    kept = KeptSpans(Bytes(reinterpret_cast<const unsigned char*>(old.data()), old.size()),
                     contents.runs.front().bytes, kLeastKept);
    return true;
}

} // namespace

std::vector<KeptSpan> KeptSpans(Bytes before, Bytes after, uint64_t least) {
    // What lies before the change keeps its place; what lies behind it moves by the change of
    // size. Those two cover a tag in front, a tag at the end, and both where the one at the end
    // keeps its size (ID3v1).
    std::vector<KeptSpan> spans;
    EqualRuns(before, after, 0, least, spans);
    const int64_t shift = int64_t(after.size()) - int64_t(before.size());
    if (shift != 0)
        EqualRuns(before, after, shift, least, spans);
    std::stable_sort(spans.begin(), spans.end(),
                     [](const KeptSpan& a, const KeptSpan& b) { return a.length > b.length; });
    return Disjoint(spans);
}

bool ChangeOf(const std::string& path, int before, uint64_t sizeBefore, const NewContents& contents,
              FileChange& change) {
    change.path = path;
    change.before = before < 0 ? Presence::Absent : Presence::Present;
    change.after = Presence::Present;
    change.sizeBefore = before < 0 ? 0 : sizeBefore;
    change.sizeAfter = contents.size();
    if (!FindKept(before, change.sizeBefore, contents, change.kept))
        return false;
    WindowReader old(before, change.sizeBefore);
    const std::optional<Bytes> held = HeldBytes(contents, change.sizeBefore);
    for (const auto& [from, to] : Gaps(change.kept, change.sizeBefore, &KeptSpan::before)) {
        ByteSpan& span = change.replaced.emplace_back();
        span.at = from;
        if (held)
            span.bytes.assign(reinterpret_cast<const char*>(held->data() + from),
                              size_t(to - from));
        else if (!old.read(from, to, span.bytes))
            return false;
    }
    std::string bytes;
    NewBytes now(contents);
    for (const auto& [from, to] : Gaps(change.kept, change.sizeAfter, &KeptSpan::after)) {
        if (!now.read(from, to, bytes))
            return false;
        change.wrote.push_back({from, to - from, Fnv1a64(kFnvStart, bytes.data(), bytes.size())});
    }
    return true;
}

} // namespace orvo
