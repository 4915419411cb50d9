/*
 * Drives the tag commands over a list of files. ShowTags prints each file's audio properties and
 * tags. WriteTags runs a TagWriter that plans each file's change, makes it in memory or on a copy,
 * checks that the audio bytes stay as they were, and stages the new bytes with a FileReplacer.
 * Reports wait in a queue until a batch is committed, then print in input order, and each staged
 * report takes the next commit error. finish must come last: it commits the final batch, syncs
 * folders and prints the summary.
 */
#include "tagrun.h"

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

#include "audiofile.h"
#include "audioguard.h"
#include "safewrite.h"
#include "scheme.h"
#include "tagdiff.h"
#include "tagedit.h"
#include "textcase.h"

namespace orvo {

namespace {

// Files of at most this many bytes (64 MiB unless SetInMemoryLimit changes it) are changed in
// memory; larger ones are changed on a copy.
long long gInMemoryLimit = 64LL << 20;
// A batch shares one flush to disk; its size bounds the hidden files an unblockable kill
// could leave and the delay before an interrupt is honoured.
constexpr size_t kBatchFiles = 256;
// A flush also comes once the staged bytes reach 64 MiB, whichever limit is reached first.
constexpr size_t kBatchBytes = size_t(64) << 20;
// Set as the report's error when the saved bytes cannot be opened again, so nothing is staged.
constexpr const char* kUnreadable =
    "TagLib cannot read back the tags it wrote; the file is left as it was";

// Rounds to the nearest second, then prints m:ss or h:mm:ss: 61499 ms gives "1:01", and 3599500 ms
// rounds to 3600 s, giving "1:00:00".
std::string Duration(int ms) {
    const int s = (ms + 500) / 1000;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

// Sizes the buffer from fstat and reads until it is full, retrying after EINTR; a read that ends
// early (0 or an error) fails the whole call.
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
    // errno is saved before close, so close cannot change the reason given in the message.
    const int err = errno;
    ::close(fd);
    if (done != data.size()) {
        error = std::string("cannot read the file: ") + std::strerror(err);
        return false;
    }
    return true;
}

// A file mapped read-only: files too large to read into memory are compared in place.
class MappedFile {
public:
    // A failed open, stat or map sets error_ and leaves ok_ false; an empty file maps nothing but
    // is still ok, with empty bytes.
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            error_ = std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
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
        ::close(fd);
        ok_ = error_.empty();
    }
    ~MappedFile() {
        if (map_)
            ::munmap(map_, size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    Bytes bytes() const {
        return ok_ ? Bytes(static_cast<const unsigned char*>(map_), map_ ? size_ : 0) : Bytes();
    }

private:
    void* map_ = nullptr;
    size_t size_ = 0;
    bool ok_ = false;
    std::string error_;
};

Bytes BytesOf(const TagLib::ByteVector& v) {
    return Bytes(reinterpret_cast<const unsigned char*>(v.data()), v.size());
}

// Two empty spans are equal without calling memcmp, whose pointers may be null there.
bool SameBytes(Bytes a, Bytes b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// "a.mp3" gives ".", "/a.mp3" gives "/", and "x/y/a.mp3" gives "x/y".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// One file's outcome, held until its batch commits; staged marks the reports that flush pairs with
// a commit error.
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

// process is called once per file and finish once at the end, which commits whatever the last
// batch staged.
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
    void changeOnCopy(const std::string& target, const TagChange& change, Report& r);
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
    // Command-line fields overwrite the name's fields, and a letter given twice keeps its last
    // value.
    for (const FieldValue& f : o_.fields)
        fields[f.letter] = f.value;
    for (auto& [letter, value] : fields) {
        // toUInt turns "07" into "7" and text that is not a number into "0"; an empty value stays
        // empty, which later removes the field.
        if (letter == 'N' || letter == 'Y')
            value = value.isEmpty() ? value : QString::number(value.toUInt());
        else
            value = ApplyCapitalize(value, o_.caps);
        change.fields.push_back({letter, value});
    }
    for (const auto& [item, value] : o_.freeFields)
        change.freeFields.emplace_back(item, ApplyCapitalize(value, o_.caps));
    return true;
}

// In both removal modes RemoveTags strips the file instead; in tag mode the notes on differing
// fields reach the report even when the change fails.
bool TagWriter::edit(TagLib::File& file, const TagChange& change, FieldNotes& told, Report& r) {
    if (o_.mode != Mode::Tag)
        return RemoveTags(file, o_.mode == Mode::RemoveId3v2, r.error);
    const bool done = ApplyTagChange(file, change, told, r.error);
    r.notes.insert(r.notes.end(), told.lines.begin(), told.lines.end());
    return done;
}

// The tags that a removal takes away: all of them, or the ID3v2 tags only.
void TagWriter::noteRemoved(const std::vector<TagFields>& had, Report& r) const {
    // A kind that already ends in " tag" is used as it stands; any other gets the suffix, so
    // "APEv2" reads "removed: APEv2 tag".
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
    // A file that could not be opened as it was counts as having had no tags.
    NoteTagChanges(old ? ReadTags(*old) : std::vector<TagFields>(), ReadTags(*saved), told.keys,
                   r.notes);
    return true;
}

// Edits a copy of the file's bytes in memory; equal bytes mean unchanged and unstaged. Removal
// reads the old tags first, because the edit destroys them. Notes come from QuickTagChanges when
// it can tell, otherwise from opening both byte sets again. A test run stops before staging.
void TagWriter::changeInMemory(const std::string& target, const TagChange& change, Report& r) {
    TagLib::ByteVector before;
    if (!ReadWholeFile(target, before, r.error))
        return;
    auto audio = AudioFile::OpenInMemory(target, before, r.error);
    if (!audio)
        return;
    const std::vector<TagFields> had =
        o_.mode == Mode::Tag ? std::vector<TagFields>() : ReadTags(*audio);
    FieldNotes told;
    if (!edit(audio->file(), change, told, r))
        return;
    const TagLib::ByteVector& after = audio->memoryData();
    r.changed = after != before;
    if (!r.changed || !AudioStaysIntact(audio->layout(), BytesOf(before), BytesOf(after), r))
        return;
    if (o_.mode != Mode::Tag) {
        noteRemoved(had, r);
    } else if (auto quick = QuickTagChanges(before, after, told.keys)) {
        r.notes.insert(r.notes.end(), quick->begin(), quick->end());
    } else {
        std::string error;
        // Errors from reopening are dropped; NoteSavedChanges decides from which opens succeeded.
        const auto old = AudioFile::OpenInMemory(target, before, error);
        const auto saved = AudioFile::OpenInMemory(target, after, error);
        if (!NoteSavedChanges(old.get(), saved.get(), told, r))
            return;
    }
    if (!o_.test)
        r.staged = replacer_.stage(target, audio->memoryData(), r.error);
}

// For files too large to hold in memory: the change is made on a copy, which is then staged.
// A test run sets the fields on the tags as read, without saving: for these files the notes,
// not the bytes, tell whether anything would change.
void TagWriter::changeOnCopy(const std::string& target, const TagChange& change, Report& r) {
    if (o_.test) {
        auto audio = AudioFile::OpenOnDisk(target, false, false, r.error);
        if (!audio)
            return;
        if (o_.mode == Mode::Tag) {
            FieldNotes told;
            // With save false nothing is written; any error this sets stays in r.error and skips
            // the audio check below.
            ApplyTagChange(audio->file(), change, told, r.error, false);
            r.notes = told.lines;
        } else {
            noteRemoved(ReadTags(*audio), r);
        }
        r.changed = !r.notes.empty();
        // Without the new bytes, only what the old ones show can be checked.
        if (r.changed && r.error.empty()) {
            const MappedFile original(target);
            if (!original.ok())
                r.error = original.error();
            else if (const AudioVerdict v = CheckAudioBounds(audio->layout(), original.bytes());
                     v != AudioVerdict::Intact)
                r.error = RefusalReason(v);
        }
        return;
    }
    // The replacer's copy is edited and saved. The block destroys the AudioFile, and its stream
    // with it, before the copy is mapped and compared.
    std::string temp;
    if (!replacer_.makeCopy(target, temp, r.error))
        return;
    std::vector<TagFields> had;
    FieldNotes told;
    AudioLayout layout = AudioLayout::Unknown;
    {
        auto audio = AudioFile::OpenOnDisk(temp, false, true, r.error, target);
        if (audio) {
            if (o_.mode != Mode::Tag)
                had = ReadTags(*audio);
            layout = audio->layout();
        }
        // From here on every failure discards the temporary copy, so only a staged copy outlives
        // this call.
        if (!audio || !edit(audio->file(), change, told, r)) {
            replacer_.discard(temp);
            return;
        }
    }
    const MappedFile original(target), copy(temp);
    if (!original.ok() || !copy.ok()) {
        r.error = original.ok() ? copy.error() : original.error();
        replacer_.discard(temp);
        return;
    }
    // As in memory, a file whose bytes stay the same is left alone.
    r.changed = !SameBytes(original.bytes(), copy.bytes());
    // noted turns false when the bytes are equal, when the audio differs, or when the saved copy
    // cannot be read back.
    bool noted = r.changed && AudioStaysIntact(layout, original.bytes(), copy.bytes(), r);
    if (noted && o_.mode != Mode::Tag) {
        noteRemoved(had, r);
    } else if (noted) {
        std::string error;
        const auto old = AudioFile::OpenOnDisk(target, false, false, error);
        const auto saved = AudioFile::OpenOnDisk(temp, false, false, error, target);
        noted = NoteSavedChanges(old.get(), saved.get(), told, r);
    }
    if (!noted) {
        replacer_.discard(temp);
        return;
    }
    r.staged = replacer_.stageCopied(target, temp, r.error);
}

// Each path yields one Report, queued even on failure, so the output follows the input order. The
// link's target is stat-ed, checked, changed and staged, while the report and the name parsing use
// the path as given.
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
    else if (const std::string refusal = FileReplacer::WriteRefusal(target, st); !refusal.empty())
        r.error = refusal;
    else if (plan(path, change, r))
        st.st_size <= gInMemoryLimit ? changeInMemory(target, change, r)
                                     : changeOnCopy(target, change, r);
    queue_.push_back(std::move(r));
    // Only staged files and bytes count, so failed or unchanged files never force a flush.
    if (replacer_.pending() >= kBatchFiles || replacer_.pendingBytes() >= kBatchBytes)
        flush();
}

void TagWriter::flush() {
    // The result is read as one error per staged report, in staging order; reports that were not
    // staged get an empty string.
    std::vector<std::string> errors = replacer_.commit();
    size_t next = 0;
    for (const Report& r : queue_)
        print(r, r.staged ? errors[next++] : std::string());
    queue_.clear();
}

void TagWriter::print(const Report& r, const std::string& commitError) {
    // A report's own error wins over the commit error. Either one counts the file as failed and
    // prints none of its notes.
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
    // The bytes differ, yet no field, tag or frame reads differently.
    if (changed && r.notes.empty())
        out << "  tags written again; every field reads as before\n";
    ++(changed ? tally_.changed : tally_.unchanged);
}

void TagWriter::finish() {
    flush();
    replacer_.syncFolders();
    console_.out() << SummaryLine(tally_, o_.test) << '\n';
}

// Prints format, rounded duration, bitrate, sample rate and channel count, then each tag block
// with its lines, or "no tags".
void ShowOne(const std::string& path, Console& console) {
    std::string error;
    auto audio = AudioFile::OpenOnDisk(path, true, false, error);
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

// process reads the limit for each file, so the new value holds for files processed after this
// call.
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
