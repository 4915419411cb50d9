// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/runjournal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/bytes.h"
#include "tool/base/checksums.h"
#include "tool/base/fileio.h"
#include "tool/base/folderentries.h"
#include "tool/base/paths.h"
#include "tool/disk/diskio.h"

namespace orvo {

namespace {

constexpr std::string_view kMagic = "orvo run journal 2\n";
constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kSuffix = ".journal";
constexpr int kIdDigits = 8;

// The kinds of record; their numbers are stored.
enum Record : uint8_t { kStart = 1, kChange = 2, kDone = 3, kRenames = 4, kFailed = 5, kEnd = 6 };

// A record: its payload's size (4 bytes), its kind, the payload, and the CRC-32 of kind and
// payload (4 bytes).
constexpr size_t kFrame = 4 + 1 + 4;
constexpr uint32_t kLargestRecord = uint32_t(1) << 31;
// Records wait in memory up to this size before they are written, so that a batch's records
// cost one write, not one per file.
constexpr size_t kPendingBytes = size_t(8) << 20;

// Writes the least significant byte first, so 0x01020304 is stored as 04 03 02 01, the same order
// that Le32 reads back in ParseRunJournal.
void AppendLe32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A signed number is stored as its 64-bit pattern, so a negative time such as -1 is stored as all
// ones, and TakeNumber's cast turns it back into -1.
void AppendNumber(std::string& out, int64_t value) {
    AppendLe64(out, uint64_t(value));
}

bool TakeNumber(std::string_view& in, int64_t& value) {
    uint64_t raw = 0;
    const bool ok = TakeLe64(in, raw);
    value = int64_t(raw);
    return ok;
}

// Layout: the count as 8 bytes, then each text through AppendSized; TakeTexts reads the same
// order.
void AppendTexts(std::string& out, const std::vector<std::string>& texts) {
    AppendLe64(out, texts.size());
    for (const std::string& text : texts)
        AppendSized(out, text);
}

bool TakeTexts(std::string_view& in, std::vector<std::string>& texts) {
    uint64_t count = 0;
    // The count is checked against the bytes left before resize, so a damaged count cannot make
    // resize allocate far beyond the payload; a count that passes but is still too large fails in
    // the loop below.
    if (!TakeLe64(in, count) || count > in.size())
        return false;
    texts.resize(size_t(count));
    for (std::string& text : texts)
        if (!TakeSized(in, text))
            return false;
    return true;
}

void AppendSpans(std::string& out, const std::vector<ByteSpan>& spans) {
    AppendLe64(out, spans.size());
    for (const ByteSpan& span : spans) {
        AppendLe64(out, span.at);
        AppendSized(out, span.bytes);
    }
}

// Each span is its offset as 8 bytes followed by its sized bytes, in the order AppendSpans writes
// them.
bool TakeSpans(std::string_view& in, std::vector<ByteSpan>& spans) {
    uint64_t count = 0;
    if (!TakeLe64(in, count) || count > in.size())
        return false;
    spans.resize(size_t(count));
    for (ByteSpan& span : spans)
        if (!TakeLe64(in, span.at) || !TakeSized(in, span.bytes))
            return false;
    return true;
}

void AppendSums(std::string& out, const std::vector<SpanSum>& sums) {
    AppendLe64(out, sums.size());
    for (const SpanSum& s : sums)
        for (const uint64_t n : {s.at, s.length, s.sum})
            AppendLe64(out, n);
}

bool TakeSums(std::string_view& in, std::vector<SpanSum>& sums) {
    uint64_t count = 0;
    // Each sum is three 8-byte numbers, 24 bytes, which gives a tighter bound: with 100 bytes
    // left, at most 4 sums can be real.
    if (!TakeLe64(in, count) || count > in.size() / 24)
        return false;
    sums.resize(size_t(count));
    for (SpanSum& s : sums)
        if (!TakeLe64(in, s.at) || !TakeLe64(in, s.length) || !TakeLe64(in, s.sum))
            return false;
    return true;
}

// Field order here must match DecodeStart field for field; a change to one needs the same change
// to the other.
std::string EncodeStart(const RunStart& s) {
    std::string out;
    AppendLe64(out, s.id);
    AppendNumber(out, s.time);
    AppendSized(out, s.kind);
    AppendSized(out, s.folder);
    AppendTexts(out, s.words);
    AppendLe64(out, s.undoes);
    return out;
}

// The final in.empty() makes a payload with bytes left over fail, as a damaged record would.
bool DecodeStart(std::string_view in, RunStart& s) {
    return TakeLe64(in, s.id) && TakeNumber(in, s.time) && TakeSized(in, s.kind) &&
           TakeSized(in, s.folder) && TakeTexts(in, s.words) && TakeLe64(in, s.undoes) &&
           in.empty();
}

std::string EncodeDone(const ChangeDone& d) {
    std::string out;
    // Same order as DecodeDone: seq, device, inode, size, then the two signed time parts.
    for (const uint64_t n : {d.seq, d.device, d.inode, d.size})
        AppendLe64(out, n);
    AppendNumber(out, d.mtimeSec);
    AppendNumber(out, d.mtimeNsec);
    return out;
}

bool DecodeDone(std::string_view in, ChangeDone& d) {
    return TakeLe64(in, d.seq) && TakeLe64(in, d.device) && TakeLe64(in, d.inode) &&
           TakeLe64(in, d.size) && TakeNumber(in, d.mtimeSec) && TakeNumber(in, d.mtimeNsec) &&
           in.empty();
}

// Layout: the folder, the entry count, then each entry's old name, new name, device and inode,
// then the made and removed folder lists.
std::string EncodeRenames(const FolderRenames& r) {
    std::string out;
    AppendSized(out, r.folder);
    AppendLe64(out, r.entries.size());
    for (const RenameEntry& e : r.entries) {
        AppendSized(out, e.oldName);
        AppendSized(out, e.newName);
        AppendLe64(out, e.device);
        AppendLe64(out, e.inode);
    }
    AppendTexts(out, r.made);
    AppendTexts(out, r.removed);
    return out;
}

bool DecodeRenames(std::string_view in, FolderRenames& r) {
    uint64_t count = 0;
    // The count is bounded by the bytes left before entries are allocated, as in TakeTexts.
    if (!TakeSized(in, r.folder) || !TakeLe64(in, count) || count > in.size())
        return false;
    r.entries.resize(size_t(count));
    for (RenameEntry& e : r.entries)
        if (!TakeSized(in, e.oldName) || !TakeSized(in, e.newName) || !TakeLe64(in, e.device) ||
            !TakeLe64(in, e.inode))
            return false;
    return TakeTexts(in, r.made) && TakeTexts(in, r.removed) && in.empty();
}

std::string EncodeTexts(const std::vector<std::string>& texts) {
    std::string out;
    AppendTexts(out, texts);
    return out;
}

std::string EncodeEnd(const RunEnd& e) {
    std::string out;
    AppendSized(out, e.summary);
    AppendLe64(out, e.failed);
    return out;
}

// The record's bytes as stored.
std::string Framed(uint8_t type, const std::string& payload) {
    std::string out;
    // The size counts only the payload. The kind byte and the two 4-byte fields are the fixed
    // kFrame bytes around it.
    AppendLe32(out, uint32_t(payload.size()));
    out += char(type);
    out += payload;
    // The CRC covers the kind byte and the payload, starting after the size field. For a 3-byte
    // payload the frame is 12 bytes and the CRC covers bytes 4 to 7. A wrong size makes the CRC be
    // read from the wrong place, so it fails too.
    AppendLe32(out, Crc32(0, out.data() + 4, payload.size() + 1));
    return out;
}

// Adds one record to `run`; false for a record that does not read as its kind.
bool TakeRecord(uint8_t type, std::string_view payload, RunRecord& run) {
    // An unknown kind reaches the final return false, which ends the parse at that record.
    switch (type) {
    case kStart:
        return DecodeStart(payload, run.start);
    case kChange: {
        std::optional<FileChange> change = DecodeChange(payload);
        if (change)
            run.changes.push_back(std::move(*change));
        return change.has_value();
    }
    case kDone:
        return DecodeDone(payload, run.done.emplace_back());
    case kRenames:
        return DecodeRenames(payload, run.renames.emplace_back());
    case kFailed: {
        std::vector<std::string> texts;
        // A failure record holds exactly two texts, path and reason, as record(FailedFile) writes
        // them through EncodeTexts.
        if (!TakeTexts(payload, texts) || texts.size() != 2 || !payload.empty())
            return false;
        run.failures.push_back({texts[0], texts[1]});
        return true;
    }
    case kEnd: {
        RunEnd end;
        if (!TakeSized(payload, end.summary) || !TakeLe64(payload, end.failed) || !payload.empty())
            return false;
        // end is set only from a whole record, so a run killed before its end record reads back
        // with none.
        run.end = std::move(end);
        return true;
    }
    }
    return false;
}

std::string NameOfRun(uint64_t id) {
    // Numbers are padded to kIdDigits, so 42 becomes "run-00000042.journal"; a number with more
    // digits is written in full.
    std::string digits = std::to_string(id);
    if (digits.size() < kIdDigits)
        digits.insert(0, kIdDigits - digits.size(), '0');
    return std::string(kPrefix) + digits + std::string(kSuffix);
}

std::optional<uint64_t> RunOfName(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return std::nullopt;
    // Keeps only the digits between the prefix and the suffix.
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // At most 18 digits, so strtoull cannot overflow uint64_t, because 10^18 - 1 < 2^64. Any
    // character other than a digit means the name is not a journal.
    if (name.empty() || name.size() > 18 || name.find_first_not_of("0123456789") != name.npos)
        return std::nullopt;
    return std::strtoull(std::string(name).c_str(), nullptr, 10);
}

// $XDG_STATE_HOME, else ~/.local/state; empty when neither is known.
std::string StateHome() {
    // Only an absolute path is taken; a relative XDG_STATE_HOME is ignored, as is HOME below.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return state;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        // Without a usable HOME, the home folder comes from the password entry of the effective
        // user.
        const passwd* pw = ::getpwuid(::geteuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return home && home[0] == '/' ? std::string(home) + "/.local/state" : std::string();
}

// Makes `path` and the folders above it that are missing, each closed to others.
bool MakeFolders(const std::string& path) {
    // The search starts at 1, so a leading slash does not yield an empty part. For "/a/b/orvo"
    // this makes "/a", then "/a/b", then "/a/b/orvo". EEXIST is accepted, so folders that already
    // exist keep their own mode; Open checks the last one.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        // The whole path is made on the pass where no slash remains.
        if (slash == std::string::npos)
            return true;
    }
}

// Whether `length` bytes at `at` lie within `size`.
bool Within(uint64_t at, uint64_t length, uint64_t size) {
    // This is written without at + length, which could wrap: at=10, length=2^64-1, size=20 gives
    // at <= size, but length <= 10 is false.
    return at <= size && length <= size - at;
}

} // namespace

std::string EncodeChange(const FileChange& c) {
    std::string out;
    AppendLe64(out, c.seq);
    AppendSized(out, c.path);
    // Each presence is one byte, 0 or 1; DecodeChange refuses any other value.
    out += char(c.before);
    out += char(c.after);
    AppendLe64(out, c.sizeBefore);
    AppendLe64(out, c.sizeAfter);
    AppendLe64(out, c.kept.size());
    for (const KeptSpan& k : c.kept)
        for (const uint64_t n : {k.before, k.after, k.length})
            AppendLe64(out, n);
    AppendSpans(out, c.replaced);
    AppendSums(out, c.wrote);
    return out;
}

std::optional<FileChange> DecodeChange(std::string_view in) {
    FileChange c;
    uint64_t count = 0;
    // The two presence bytes are range-checked only after in.size() >= 2 is known.
    if (!TakeLe64(in, c.seq) || !TakeSized(in, c.path) || in.size() < 2 || uint8_t(in[0]) > 1 ||
        uint8_t(in[1]) > 1)
        return std::nullopt;
    c.before = Presence(in[0]);
    c.after = Presence(in[1]);
    in.remove_prefix(2);
    if (!TakeLe64(in, c.sizeBefore) || !TakeLe64(in, c.sizeAfter) || !TakeLe64(in, count) ||
        count > in.size())
        return std::nullopt;
    c.kept.resize(size_t(count));
    for (KeptSpan& k : c.kept)
        if (!TakeLe64(in, k.before) || !TakeLe64(in, k.after) || !TakeLe64(in, k.length))
            return std::nullopt;
    // The path must be absolute, since undo works from it without the run's folder.
    if (!TakeSpans(in, c.replaced) || !TakeSums(in, c.wrote) || !in.empty() || c.path.empty() ||
        c.path[0] != '/')
        return std::nullopt;
    return c;
}

// Every whole record of `text`; the first torn or damaged one ends the journal, as a kill while
// it was written leaves it.
std::optional<RunRecord> ParseRunJournal(std::string_view text) {
    if (!text.starts_with(kMagic))
        return std::nullopt;
    RunRecord run;
    // bytes counts the whole file, including any torn tail after the last whole record.
    run.bytes = text.size();
    text.remove_prefix(kMagic.size());
    bool started = false;
    // Fewer bytes than one frame's fixed part cannot hold a record.
    while (text.size() >= kFrame) {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const uint32_t size = Le32(p);
        // text.size() >= kFrame holds here, so the subtraction cannot wrap. With 30 bytes left,
        // payloads of up to 21 bytes fit.
        if (size > text.size() - kFrame)
            break;
        const uint8_t type = p[4];
        if (Le32(p + 5 + size) != Crc32(0, text.data() + 4, size + 1))
            break;
        // A start must come first and only first: a start after another record, or any other kind
        // as the first, ends the parse. A file with no start at all gives nothing below.
        if ((type == kStart) == started || !TakeRecord(type, text.substr(5, size), run))
            break;
        started = true;
        // The next record begins right after this one's CRC.
        text.remove_prefix(kFrame + size);
    }
    if (!started)
        return std::nullopt;
    return run;
}

bool IsWhole(const FileChange& c) {
    // Pairs of (offset in the file before, length), collected from kept spans and replaced bytes.
    std::vector<std::pair<uint64_t, uint64_t>> parts;
    for (const KeptSpan& k : c.kept) {
        if (!Within(k.after, k.length, c.sizeAfter))
            return false;
        parts.emplace_back(k.before, k.length);
    }
    for (const SpanSum& w : c.wrote)
        if (!Within(w.at, w.length, c.sizeAfter))
            return false;
    for (const ByteSpan& r : c.replaced)
        parts.emplace_back(r.at, r.bytes.size());
    // Once sorted by offset, the pieces must tile the old file exactly. For sizeBefore 100, kept
    // {before 0, length 60} and 40 replaced bytes at 60 give (0,60),(60,40); at goes 0, 60, 100,
    // so the change is whole. A gap or an overlap makes from differ from at.
    std::sort(parts.begin(), parts.end());
    uint64_t at = 0;
    for (const auto& [from, length] : parts) {
        if (from != at || !Within(at, length, c.sizeBefore))
            return false;
        at += length;
    }
    // A file the run made had no bytes before, so any piece means the change is not whole.
    return c.before == Presence::Absent ? parts.empty() : at == c.sizeBefore;
}

const ChangeDone* RunRecord::doneOf(uint64_t seq) const {
    // Linear search; the first record with that sequence number wins.
    for (const ChangeDone& d : done)
        if (d.seq == seq)
            return &d;
    return nullptr;
}

std::optional<JournalFolder> JournalFolder::Open(Status& failure) {
    const std::string home = StateHome();
    // This fallback text only names the folder in the failure when no home is known.
    const std::string path = home.empty() ? std::string("~/.local/state/orvo") : home + "/orvo";
    // errno is preset so that, when home is empty and no system call runs, the failure does not
    // carry a stale errno.
    errno = ENOENT;
    if (home.empty() || !MakeFolders(path)) {
        failure = Status::Of(Failure::Journal, path);
        return std::nullopt;
    }
    // O_NOFOLLOW refuses a symlink as the last part. The checks below apply to this descriptor,
    // and every later access goes through it with openat.
    Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!dir || ::fstat(dir.get(), &st) != 0) {
        failure = Status::Of(Failure::Journal, path);
        return std::nullopt;
    }
    // Another user's folder, or one that others may write, could be made to hold journals that
    // undo the user's files into what someone else chose.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        errno = EPERM;
        failure = Status::Of(Failure::Journal, path + " (not the user's own, or open to others)");
        return std::nullopt;
    }
    return JournalFolder(path, std::move(dir));
}

std::vector<uint64_t> JournalFolder::runs() const {
    std::vector<uint64_t> ids;
    // Names that are not journal names are skipped. Sorting numerically puts the oldest run first,
    // since numbers rise as runs begin.
    for (const FolderEntry& e : EntriesOf(dir_.get()))
        if (const std::optional<uint64_t> id = RunOfName(e.name))
            ids.push_back(*id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string JournalFolder::pathOf(uint64_t id) const {
    return PathIn(path_, NameOfRun(id));
}

std::optional<RunRecord> JournalFolder::read(uint64_t id, std::string& error) const {
    // The file is opened relative to the checked folder and is not followed if it is a symlink.
    const Fd fd(::openat(dir_.get(), NameOfRun(id).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    std::string text;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !ReadWhole(fd.get(), text)) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<RunRecord> run = ParseRunJournal(text);
    // The journal's start must name the same run as the file name, so a journal under another
    // run's name is refused.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || !run || run->start.id != id) {
        error = "not a journal of orvo's runs";
        return std::nullopt;
    }
    return run;
}

Fd JournalFolder::create(uint64_t& id, Status& failure) {
    const std::vector<uint64_t> ids = runs();
    // The next number follows the highest kept; numbers freed by pruning are not reused.
    id = ids.empty() ? 1 : ids.back() + 1;
    // O_EXCL makes a number another run took at the same moment fail with EEXIST, and the next
    // number is tried, up to 100 times. Any other error stops at once.
    for (int attempt = 0; attempt < 100; ++attempt, ++id) {
        Fd fd = Disk().openAt(dir_.get(), NameOfRun(id),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd)
            return fd;
        if (errno != EEXIST)
            break;
    }
    failure = Status::Of(Failure::Journal, path_);
    return Fd();
}

bool JournalFolder::syncFolder() {
    return Disk().syncFolder(dir_.get());
}

void JournalFolder::prune(uint64_t current) {
    const std::vector<uint64_t> ids = runs();
    std::vector<uint64_t> sizes;
    uint64_t total = 0;
    for (const uint64_t id : ids) {
        struct stat st;
        const bool known =
            ::fstatat(dir_.get(), NameOfRun(id).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        // A journal that cannot be stat'ed counts as 0 bytes toward the limit.
        sizes.push_back(known ? uint64_t(st.st_size) : 0);
        total += sizes.back();
    }
    size_t count = ids.size();
    for (size_t i = 0; i < ids.size(); ++i) {
        // Removal goes oldest first and stops at the current run or once both limits hold. For 52
        // runs within the byte limit, the two oldest go.
        if (ids[i] == current || (count <= kRunsKept && total <= kJournalBytesKept))
            break;
        // A failed unlink leaves count and total unchanged, so the next oldest is tried.
        if (::unlinkat(dir_.get(), NameOfRun(ids[i]).c_str(), 0) == 0)
            --count, total -= sizes[i];
    }
}

void JournalFolder::remove(uint64_t id) {
    // The folder is flushed only when the unlink worked, making the removal durable.
    if (Disk().unlinkAt(dir_.get(), NameOfRun(id)))
        Disk().syncFolder(dir_.get());
}

RunJournal::RunJournal(std::string kind, std::vector<std::string> words) {
    start_.kind = std::move(kind);
    start_.words = std::move(words);
    char here[PATH_MAX];
    // If getcwd fails, folder stays empty, and fullPath passes relative paths to FullPath as they
    // are.
    if (::getcwd(here, sizeof here))
        start_.folder = here;
}

std::string RunJournal::fullPath(const std::string& path) const {
    if (path.empty() || path[0] == '/' || start_.folder.empty())
        return FullPath(path);
    return FullPath(start_.folder + "/" + path);
}

RunJournal::~RunJournal() {
    // Records still pending are written and flushed even when finish was never called.
    if (fd_)
        sync();
}

Status RunJournal::open() {
    // The journal is made once. After a failure, the same failure is returned for every later
    // record.
    if (fd_ || !broken_.ok())
        return broken_;
    Status failure;
    folder_ = JournalFolder::Open(failure);
    if (!folder_)
        return broken_ = failure;
    fd_ = folder_->create(id_, failure);
    if (!fd_)
        return broken_ = failure;
    start_.id = id_;
    start_.time = std::time(nullptr);
    // Records go after the magic text, so size_ begins at its length.
    size_ = kMagic.size();
    if (!Disk().writeAt(fd_.get(), kMagic.data(), kMagic.size(), 0))
        return broken_ = Status::Of(Failure::Journal, folder_->path());
    // The start record comes first, then failures noted before the journal existed, in their
    // order; the first failure stops the rest.
    Status status = append(kStart, EncodeStart(start_));
    for (const FailedFile& f : failedEarly_)
        if (status.ok())
            status = append(kFailed, EncodeTexts({f.path, f.reason}));
    failedEarly_.clear();
    return status;
}

Status RunJournal::append(uint8_t type, const std::string& payload) {
    if (!broken_.ok())
        return broken_;
    // This keeps the payload size within the 4-byte size field.
    if (payload.size() >= kLargestRecord) {
        errno = EFBIG;
        return broken_ = Status::Of(Failure::Journal, folder_->path());
    }
    pending_ += Framed(type, payload);
    // Records collect in memory until kPendingBytes, then go out in one write.
    return pending_.size() < kPendingBytes ? Status::Ok() : writeOut();
}

Status RunJournal::writeOut() {
    if (!broken_.ok() || pending_.empty())
        return broken_;
    // pending_ is written at size_, and size_ grows only when the write succeeds, so the next
    // write follows the last whole one.
    if (!Disk().writeAt(fd_.get(), pending_.data(), pending_.size(), off_t(size_)))
        return broken_ = Status::Of(Failure::Journal, folder_->path());
    size_ += pending_.size();
    pending_.clear();
    return Status::Ok();
}

Status RunJournal::prepareFlush(int& fd) {
    fd = -1;
    if (!fd_)
        return broken_;
    if (const Status status = writeOut(); !status.ok())
        return status;
    // The first flush makes the journal's name durable too: where the file system journals in
    // order, the commit that makes its data durable carries the name; elsewhere its folder is
    // flushed first.
    if (!named_ && !Disk().journalsInOrder(fd_.get()) && !folder_->syncFolder())
        return broken_ = Status::Of(Failure::Journal, folder_->path());
    // This is set also where the folder flush was not needed, so it is checked only once.
    named_ = true;
    // flushed() raises durable_ only to this mark; records appended after it wait for the next
    // flush.
    flushing_ = size_;
    // -1 when every written byte is already durable, so the caller can skip the flush for the
    // journal.
    fd = size_ > durable_ ? fd_.get() : -1;
    return Status::Ok();
}

// Records written while the flush ran (it may run beside the writer) wait for the next one.
Status RunJournal::flushed(const Status& status) {
    if (!status.ok() && broken_.ok())
        broken_ = {Failure::Journal, status.error, folder_->path(), Kept::Nothing, {}};
    // max keeps durable_ from moving back if flushes report out of order.
    if (status.ok())
        durable_ = std::max(durable_, flushing_);
    return broken_;
}

Status RunJournal::record(const FileChange& change) {
    const Status status = open();
    // The journal is made at the first change, so a run that changes nothing makes none.
    return status.ok() ? append(kChange, EncodeChange(change)) : status;
}

Status RunJournal::record(const FolderRenames& renames) {
    Status status = open();
    // done_ counts rename records, as it counts finished changes, so finish keeps this journal.
    if (status.ok() && (status = append(kRenames, EncodeRenames(renames))).ok())
        ++done_; // its renames may begin once it is durable
    return status;
}

void RunJournal::record(const ChangeDone& done) {
    // An append failure stays in broken_ and is returned by the next call that reports status.
    if (fd_)
        append(kDone, EncodeDone(done));
    ++done_;
}

void RunJournal::record(const FailedFile& failed) {
    // Failures before the journal exists wait in failedEarly_; open() writes them after the start
    // record.
    if (fd_)
        append(kFailed, EncodeTexts({failed.path, failed.reason}));
    else
        failedEarly_.push_back(failed);
}

Status RunJournal::sync() {
    int fd = -1;
    // Nothing is flushed when the journal failed or every written byte is already durable.
    if (const Status status = prepareFlush(fd); !status.ok() || fd < 0)
        return status;
    return flushed(Disk().dataSync(fd) ? Status::Ok() : Status::Of(Failure::Journal));
}

void RunJournal::finish(const RunEnd& end) {
    if (!fd_)
        return;
    // With no change in place and no renames recorded, there is nothing to undo. The journal is
    // closed, then removed, and the run gets no number.
    if (done_ == 0) {
        fd_.reset();
        folder_->remove(id_);
        id_ = 0;
        return;
    }
    // The end record is written and flushed before older journals are pruned; prune never removes
    // this run's journal.
    append(kEnd, EncodeEnd(end));
    sync();
    folder_->prune(id_);
}

} // namespace orvo
