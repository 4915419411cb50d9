// SPDX-License-Identifier: GPL-3.0-or-later
// What a run changed, kept so that it can be undone, across sessions.
//
// Every run that changes a file keeps a journal in the user's state folder ($XDG_STATE_HOME/orvo,
// else ~/.local/state/orvo; made 0700 and used only while it is the user's own and closed to
// others): one file "run-NNNNNNNN.journal" per run, numbered in the order the runs began. The
// journal is a row of records, each under its own CRC-32, so that a run killed while it wrote
// one leaves a journal whose whole records still count:
// - the run's start: its number, time, kind, folder and command line, and the run it undoes;
// - for each file changed, made or removed: its bytes before that the run replaced and the
//   checksums of the bytes the run wrote, each where no run of bytes kept from before covers
//   them (a tag, not the audio it moved), and then, once the change is in place, the file's
//   device, inode, size and modification time;
// - each folder's renames and the folders they made or removed; each file that failed;
// - the end: the run's summary.
// The records of a batch's changes are durable before the first of its files is changed, so
// that whatever a crash leaves changed can be undone. The last kRunsKept runs are kept, and no
// more than kJournalBytesKept of journals.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tool/base/fd.h"
#include "tool/disk/renamejournal.h"
#include "tool/disk/status.h"

namespace orvo {

constexpr size_t kRunsKept = 50;
constexpr uint64_t kJournalBytesKept = uint64_t(1) << 30;

// Bytes of a file before its change, found again after it at `after`.
struct KeptSpan {
    uint64_t before = 0;
    uint64_t after = 0;
    uint64_t length = 0;
};

struct ByteSpan {
    uint64_t at = 0;
    std::string bytes;
};

// Bytes of a file known by their checksum (FNV-1a, 64 bits): the journal need not hold them to
// know them again.
struct SpanSum {
    uint64_t at = 0;
    uint64_t length = 0;
    uint64_t sum = 0;
};

enum class Presence : uint8_t { Absent, Present };

// A file the run changed, made or removed: enough to tell whether it is still as the run left
// it, and to give it its bytes from before again.
struct FileChange {
    uint64_t seq = 0;
    std::string path; // in full
    Presence before = Presence::Present;
    Presence after = Presence::Present;
    uint64_t sizeBefore = 0;
    uint64_t sizeAfter = 0;
    std::vector<KeptSpan> kept;
    std::vector<ByteSpan> replaced; // of the file before, where no kept span lies
    std::vector<SpanSum> wrote;     // of the file after, where no kept span lies
};

// Whether a change read back can be undone as it says: its kept spans and replaced bytes make
// up the file before, each byte once, and its kept spans and written spans lie within the file
// after. A journal damaged on the disk may say otherwise.
bool IsWhole(const FileChange& change);

// The file of change `seq` as the run left it.
struct ChangeDone {
    uint64_t seq = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
};

// One folder's renames, done as one (disk/renamejournal.h), and the folders they made, parents
// first, and removed once empty, children first.
struct FolderRenames {
    std::string folder; // in full
    std::vector<RenameEntry> entries;
    std::vector<std::string> made;
    std::vector<std::string> removed;
};

struct FailedFile {
    std::string path;
    std::string reason;
};

struct RunStart {
    uint64_t id = 0;
    int64_t time = 0;
    std::string kind; // "tag", "rename", "playlist", "undo"
    std::string folder;
    std::vector<std::string> words;
    uint64_t undoes = 0; // the run an undo run takes back
};

struct RunEnd {
    std::string summary;
    uint64_t failed = 0;
};

// A journal as read back: every whole record, in order of kind.
struct RunRecord {
    RunStart start;
    std::vector<FileChange> changes;
    std::vector<ChangeDone> done;
    std::vector<FolderRenames> renames;
    std::vector<FailedFile> failures;
    std::optional<RunEnd> end; // none for a run that was killed or is still going
    uint64_t bytes = 0;        // of the journal file

    const ChangeDone* doneOf(uint64_t seq) const;
};

// The folder of the journals, open; only while it is the user's own and closed to others.
class JournalFolder {
public:
    // Opens the folder, making it where it is missing; nothing, with `failure` set, when it
    // cannot be had or is not safe.
    static std::optional<JournalFolder> Open(Status& failure);

    const std::string& path() const { return path_; }
    // The numbers of the runs kept, oldest first.
    std::vector<uint64_t> runs() const;
    std::string pathOf(uint64_t id) const;
    // The journal of run `id`; nothing, with `error` set, when it cannot be read.
    std::optional<RunRecord> read(uint64_t id, std::string& error) const;
    // A new journal, numbered after every run kept; `id` receives its number.
    Fd create(uint64_t& id, Status& failure);
    // Makes the names of new journals durable.
    bool syncFolder();
    // Removes the oldest journals beyond what is kept; never `current`.
    void prune(uint64_t current);
    // Removes the journal of run `id`, durably.
    void remove(uint64_t id);

private:
    JournalFolder(std::string path, Fd dir) : path_(std::move(path)), dir_(std::move(dir)) {}
    std::string path_;
    Fd dir_;
};

// The journal of this run, made at its first change; a run that changes nothing keeps none.
class RunJournal {
public:
    RunJournal(std::string kind, std::vector<std::string> words);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Makes this run the undo of run `id`.
    void takesBack(uint64_t id) { start_.undoes = id; }
    // The run's number; 0 while it has no journal.
    uint64_t id() const { return id_; }
    // The number for the next change's record.
    uint64_t nextSeq() { return ++seq_; }
    // `path` in full, from the folder the run works in.
    std::string fullPath(const std::string& path) const;

    // Each record is appended, written at the latest by the next flush and durable after it;
    // a failure to append fails the change it records.
    Status record(const FileChange& change);
    Status record(const FolderRenames& renames);
    void record(const ChangeDone& done);
    void record(const FailedFile& failed);
    Status sync();
    // For a flush that the caller shares with files of its own: writes what is appended and
    // gives the journal's descriptor in `fd` (-1 when nothing waits to be made durable); then
    // flushed() hears how the flush went and returns the journal's state.
    Status prepareFlush(int& fd);
    Status flushed(const Status& status);
    // The run's end, durable; then older runs beyond what is kept are removed. A run that
    // changed nothing (every change it staged failed) keeps no journal and has no number: there
    // is nothing to undo, and an undo must not take it for the last run.
    void finish(const RunEnd& end);

private:
    Status open();
    Status append(uint8_t type, const std::string& payload);
    Status writeOut();

    RunStart start_;
    std::optional<JournalFolder> folder_;
    Fd fd_;
    uint64_t id_ = 0;
    uint64_t seq_ = 0;
    uint64_t size_ = 0;
    std::string pending_;                 // records appended, not yet written
    uint64_t durable_ = 0;                // bytes known to be durable
    uint64_t flushing_ = 0;               // bytes written when the flush under way began
    bool named_ = false;                  // the journal's name is durable
    uint64_t done_ = 0;                   // changes in place and folders' renames recorded
    Status broken_;                       // once writing failed, every later record fails
    std::vector<FailedFile> failedEarly_; // failures before the journal was made
};

// The bytes of records and back, for the tests: one record of each kind.
std::string EncodeChange(const FileChange& change);
std::optional<FileChange> DecodeChange(std::string_view payload);
// Every whole record of a journal's bytes; nothing without a whole start.
std::optional<RunRecord> ParseRunJournal(std::string_view text);

} // namespace orvo
