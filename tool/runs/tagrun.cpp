#include "tool/runs/tagrun.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/tfile.h>

#include "tool/audio/guard.h"
#include "tool/base/fd.h"
#include "tool/base/paths.h"
#include "tool/contents/mappedfile.h"
#include "tool/contents/piecestream.h"
#include "tool/disk/attributes.h"
#include "tool/disk/messages.h"
#include "tool/disk/replacer.h"
#include "tool/names/scheme.h"
#include "tool/names/textcase.h"
#include "tool/tags/audiofile.h"
#include "tool/tags/tagdiff.h"
#include "tool/tags/tagedit.h"

namespace orvo {

namespace {

// Files up to this size are read and changed in memory; larger ones through pieces.
long long gInMemoryLimit = 1LL << 20;
// From this size on, a tag that moves the audio is padded to keep the audio's place within a
// disk block, so that copies on file systems that share blocks can share the audio's.
constexpr uint64_t kAlignFrom = 1 << 20;
constexpr uint64_t kBlock = 4096;
// A batch shares one flush to disk; its size bounds the hidden files an unblockable kill
// could leave and the delay before an interrupt is honoured.
constexpr size_t kBatchFiles = 256;
constexpr size_t kBatchBytes = size_t(64) << 20;
constexpr const char* kUnreadable =
    "TagLib cannot read back the tags it wrote; the file is left as it was";

std::string Duration(int ms) {
    const int s = (ms + 500) / 1000;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

bool ReadWholeFile(const std::string& path, TagLib::ByteVector& data, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    data.resize(static_cast<unsigned int>(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const int err = errno;
    ::close(fd);
    if (done != data.size()) {
        error = std::string("cannot read the file: ") + std::strerror(err);
        return false;
    }
    return true;
}

Bytes BytesOf(const TagLib::ByteVector& v) {
    return Bytes(reinterpret_cast<const unsigned char*>(v.data()), v.size());
}

struct Report {
    std::string path;
    std::vector<std::string> notes;
    std::string error;
    bool changed = false;
    bool staged = false;
};

// A change that would alter the audio is refused, whatever TagLib made of the tags.
bool AudioStaysIntact(AudioLayout layout, Bytes before, Bytes after, Report& r) {
    const AudioVerdict verdict = CompareAudio(layout, before, after);
    if (verdict == AudioVerdict::Intact)
        return true;
    r.error = RefusalReason(verdict);
    return false;
}

// Whether the audio of the original lies in the new contents as it was, judged from the pieces:
// its bounds are found without trusting a tag's size field, and the bytes inside them must be
// runs of the original, kept in order and not cut. In place (`where` kept) they also stay
// where they were. Ogg pages are renumbered by a change, so Ogg audio is compared by packets.
bool AudioSurvives(AudioLayout layout, Bytes original, const PieceStream& pieces, Report& r) {
    if (layout == AudioLayout::Unknown) {
        r.error = RefusalReason(AudioVerdict::NotChecked);
        return false;
    }
    const AudioRanges audio = FindAudioBounds(layout, original);
    if (!audio.found) {
        r.error = RefusalReason(audio.sizeFieldIntoAudio ? AudioVerdict::SizeField
                                                         : AudioVerdict::NotFound);
        return false;
    }
    for (const auto& [begin, end] : audio.ranges)
        if (!pieces.keepsRun(begin, end)) {
            r.error = RefusalReason(audio.sizeFieldIntoAudio ? AudioVerdict::SizeField
                                                             : AudioVerdict::Changed);
            return false;
        }
    return true;
}

// The new contents as the replacer takes them: runs of the original open at `fd` and new runs.
NewContents ContentsOf(const PieceStream& pieces, int fd, Bytes original) {
    OriginalFile file;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        file.device = st.st_dev;
        file.inode = st.st_ino;
    }
    file.fd = fd;
    file.size = original.size();
    std::vector<ContentRun> runs;
    for (const PieceRun& p : pieces.runs())
        runs.push_back(p.bytes ? ContentRun::OfBytes(Bytes(
                                     reinterpret_cast<const unsigned char*>(p.bytes), p.length))
                               : ContentRun::OfOriginal(p.from, p.length));
    return NewContents::FromOriginal(file, std::move(runs));
}

// The same padding rule as for files changed through pieces (PieceStream::alignAfterLeadingTag),
// so that a file comes out the same whichever way it was changed.
void AlignLeadingTag(const TagLib::ByteVector& before, TagLib::ByteVector& after) {
    const uint64_t was = Id3v2ClaimedEnd(BytesOf(before)), now = Id3v2ClaimedEnd(BytesOf(after));
    if (now == 0 || now > after.size() || was > before.size() ||
        after.size() - now != before.size() - was ||
        std::memcmp(after.data() + now, before.data() + was, size_t(after.size() - now)) != 0)
        return;
    const unsigned int tagSize = static_cast<unsigned int>(now);
    if (auto grown = AlignedLeadingTag(after.mid(0, tagSize), was, kBlock))
        after = *grown + after.mid(tagSize);
}

void Stage(FileReplacer& replacer, const std::string& target, const NewContents& contents,
           Report& r) {
    const Status status = replacer.stage(target, contents);
    r.staged = status.ok();
    if (!r.staged)
        r.error = MessageOf(status);
}

class TagWriter {
public:
    TagWriter(const Options& o, Console& c)
        : o_(o), console_(c),
          replacer_([&c](const std::string& line) { c.out() << line << '\n'; }) {
        tally_.failed = c.failures(); // inputs that gave no file
        if (!o.tagScheme.isEmpty())
            parser_.emplace(o.tagScheme);
    }
    void process(const std::string& path);
    void finish();

private:
    bool plan(const std::string& path, TagChange& change, Report& r);
    bool edit(TagLib::File& file, const TagChange& change, FieldNotes& told, Report& r);
    void noteRemoved(const std::vector<TagFields>& had, Report& r) const;
    void changeInMemory(const std::string& target, const TagChange& change, Report& r);
    void changeByPieces(const std::string& target, const TagChange& change, Report& r);
    void flush();
    void print(const Report& r, const std::string& commitError);

    const Options& o_;
    Console& console_;
    std::optional<NameParser> parser_;
    FileReplacer replacer_;
    std::vector<Report> queue_;
    Tally tally_;
};

// Fields from the name (when asked), then the fields of the command line, which win.
bool TagWriter::plan(const std::string& path, TagChange& change, Report& r) {
    change.oldType = o_.oldType;
    change.ape2 = o_.ape2;
    Fields fields;
    if (o_.autoScheme) {
        QString detected;
        std::optional<Fields> named = FieldsFromName(StemOf(path), parser_, detected, r.error);
        if (!named)
            return false;
        if (!detected.isEmpty())
            r.notes.push_back("scheme: \"" + detected.toStdString() + "\"");
        fields = std::move(*named);
    }
    for (const FieldValue& f : o_.fields)
        fields[f.letter] = f.value;
    for (auto& [letter, value] : fields) {
        if (IsNumberField(letter))
            value = value.isEmpty() ? value : QString::number(value.toUInt());
        else
            value = ApplyCapitalize(value, o_.caps);
        change.fields.push_back({letter, value});
    }
    for (const auto& [item, value] : o_.freeFields)
        change.freeFields.emplace_back(item, ApplyCapitalize(value, o_.caps));
    return true;
}

bool TagWriter::edit(TagLib::File& file, const TagChange& change, FieldNotes& told, Report& r) {
    if (o_.mode != Mode::Tag)
        return RemoveTags(
            file, o_.mode == Mode::RemoveId3v2 ? Removal::Id3v2Only : Removal::AllTags, r.error);
    const bool done = ApplyTagChange(file, change, told, r.error);
    r.notes.insert(r.notes.end(), told.lines.begin(), told.lines.end());
    return done;
}

// The tags that a removal takes away: all of them, or the ID3v2 tags only.
void TagWriter::noteRemoved(const std::vector<TagFields>& had, Report& r) const {
    for (const TagFields& tag : had)
        if (o_.mode == Mode::Remove || tag.kind.rfind("ID3v2", 0) == 0)
            r.notes.push_back("removed: " + tag.kind +
                              (tag.kind.size() > 4 && tag.kind.ends_with(" tag") ? "" : " tag"));
}

// Beyond the fields already told, every tag, version, field and frame that a save changed,
// from the file as it was and as saved. What TagLib cannot read back does not replace a file.
bool NoteSavedChanges(const AudioFile* old, const AudioFile* saved, const FieldNotes& told,
                      Report& r) {
    if (!saved) {
        r.error = kUnreadable;
        return false;
    }
    NoteTagChanges(old ? ReadTags(*old) : std::vector<TagFields>(), ReadTags(*saved), told.keys,
                   r.notes);
    return true;
}

void TagWriter::changeInMemory(const std::string& target, const TagChange& change, Report& r) {
    TagLib::ByteVector before;
    if (!ReadWholeFile(target, before, r.error))
        return;
    auto audio = AudioFile::Open(MemoryStream(target, before), Read::Tags, r.error);
    if (!audio)
        return;
    const std::vector<TagFields> had =
        o_.mode == Mode::Tag ? std::vector<TagFields>() : ReadTags(*audio);
    FieldNotes told;
    if (!edit(audio->file(), change, told, r))
        return;
    TagLib::ByteVector after = audio->memoryData();
    if (before.size() >= kAlignFrom)
        AlignLeadingTag(before, after);
    r.changed = after != before;
    if (!r.changed || !AudioStaysIntact(audio->layout(), BytesOf(before), BytesOf(after), r))
        return;
    if (o_.mode != Mode::Tag) {
        noteRemoved(had, r);
    } else if (auto quick = QuickTagChanges(before, after, told.keys)) {
        r.notes.insert(r.notes.end(), quick->begin(), quick->end());
    } else {
        std::string error;
        const auto old = AudioFile::Open(MemoryStream(target, before), Read::Tags, error);
        const auto saved = AudioFile::Open(MemoryStream(target, after), Read::Tags, error);
        if (!NoteSavedChanges(old.get(), saved.get(), told, r))
            return;
    }
    if (!o_.test)
        Stage(replacer_, target, NewContents::Whole(BytesOf(after)), r);
}

// Files past the in-memory limit are edited through pieces over the mapped original, so that
// only what changes is written: the replacer writes the new runs in place or copies the
// unchanged runs into a new file by the kernel.
void TagWriter::changeByPieces(const std::string& target, const TagChange& change, Report& r) {
    const Fd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        r.error = std::strerror(errno);
        return;
    }
    const MappedFile original(fd.get());
    if (!original.ok()) {
        r.error = original.error();
        return;
    }
    auto owned = std::make_unique<PieceStream>(original.bytes(), target);
    PieceStream& pieces = *owned;
    auto audio = AudioFile::Open(std::move(owned), Read::Tags, r.error);
    if (!audio)
        return;
    const std::vector<TagFields> had = ReadTags(*audio);
    FieldNotes told;
    if (!edit(audio->file(), change, told, r) || !(r.changed = !pieces.unchanged()))
        return;
    if (original.bytes().size() >= kAlignFrom)
        pieces.alignAfterLeadingTag(kBlock);
    const AudioLayout layout = audio->layout();
    bool keep = layout == AudioLayout::Ogg
                    ? AudioStaysIntact(layout, original.bytes(), BytesOf(pieces.contents()), r)
                    : AudioSurvives(layout, original.bytes(), pieces, r);
    if (keep && o_.mode != Mode::Tag) {
        noteRemoved(had, r);
    } else if (keep) {
        std::string error;
        const auto saved =
            AudioFile::Open(std::make_unique<PieceStream>(pieces), Read::Tags, error);
        if (!saved)
            r.error = kUnreadable;
        else
            NoteTagChanges(had, ReadTags(*saved), told.keys, r.notes);
        keep = saved != nullptr;
    }
    if (keep && !o_.test)
        Stage(replacer_, target, ContentsOf(pieces, fd.get(), original.bytes()), r);
}

void TagWriter::process(const std::string& path) {
    Report r;
    r.path = path;
    TagChange change;
    char resolved[PATH_MAX];
    struct stat st;
    std::string target = path;
    // Through a link the file it points to is changed, and the link stays a link.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.c_str(), resolved))
        target = resolved;
    if (!o_.test) // a write that a killed run left half done is finished before the file is read
        replacer_.prepareFolder(FolderOf(target));
    if (::stat(target.c_str(), &st) != 0)
        r.error = std::strerror(errno);
    else if (const Status refusal = WriteRefusal(target, st); !refusal.ok())
        r.error = MessageOf(refusal);
    else if (plan(path, change, r))
        st.st_size <= gInMemoryLimit ? changeInMemory(target, change, r)
                                     : changeByPieces(target, change, r);
    queue_.push_back(std::move(r));
    if (replacer_.pending() >= kBatchFiles || replacer_.pendingBytes() >= kBatchBytes)
        flush();
}

void TagWriter::flush() {
    const std::vector<Status> statuses = replacer_.commit();
    size_t next = 0;
    for (const Report& r : queue_)
        print(r, r.staged ? MessageOf(statuses[next++]) : std::string());
    queue_.clear();
}

void TagWriter::print(const Report& r, const std::string& commitError) {
    const std::string error = r.error.empty() ? commitError : r.error;
    if (!error.empty()) {
        console_.fail(r.path, error);
        ++tally_.failed;
        return;
    }
    std::ostream& out = console_.out();
    const bool changed = r.changed;
    out << r.path << ": " << (changed ? (o_.test ? "would change" : "changed") : "unchanged")
        << '\n';
    for (const std::string& note : r.notes)
        out << "  " << note << '\n';
    if (changed && r.notes.empty())
        out << "  tags written again; every field reads as before\n";
    ++(changed ? tally_.changed : tally_.unchanged);
}

void TagWriter::finish() {
    flush();
    replacer_.syncFolders();
    console_.out() << SummaryLine(tally_, o_.test) << '\n';
}

void ShowOne(const std::string& path, Console& console) {
    std::string error;
    auto audio = AudioFile::Open(DiskStream(path, error), Read::TagsAndProperties, error);
    if (!audio) {
        console.fail(path, error);
        return;
    }
    const AudioInfo info = ReadAudioInfo(*audio);
    std::ostream& out = console.out();
    out << path << '\n'
        << "  " << info.format << ", " << Duration(info.durationMs) << ", " << info.bitrate
        << " kbit/s, " << info.sampleRate << " Hz, " << info.channels
        << (info.channels == 1 ? " channel" : " channels") << '\n';
    const std::vector<TagBlock> blocks = DescribeTags(*audio);
    if (blocks.empty())
        out << "  no tags\n";
    for (const TagBlock& b : blocks) {
        out << "  " << b.kind << ":\n";
        for (const std::string& line : b.lines)
            out << "    " << line << '\n';
    }
}

} // namespace

void SetInMemoryLimit(long long bytes) {
    gInMemoryLimit = bytes;
}

void ShowTags(const std::vector<std::string>& files, Console& console) {
    for (const std::string& path : files)
        ShowOne(path, console);
}

void WriteTags(const std::vector<std::string>& files, const Options& options, Console& console) {
    TagWriter writer(options, console);
    for (const std::string& path : files)
        writer.process(path);
    writer.finish();
}

} // namespace orvo
