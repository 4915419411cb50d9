// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/runs/tagrun.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <sys/stat.h>

#include "tool/base/paths.h"
#include "tool/cli/stopflag.h"
#include "tool/disk/attributes.h"
#include "tool/disk/messages.h"
#include "tool/disk/replacer.h"
#include "tool/names/fields.h"
#include "tool/names/scheme.h"
#include "tool/names/textcase.h"
#include "tool/runs/tagstep.h"

namespace orvo {

namespace {

TagEdit EditOf(Mode mode) {
    switch (mode) {
    case Mode::Remove:
        return TagEdit::RemoveAll;
    case Mode::RemoveId3v2:
        return TagEdit::RemoveId3v2;
    default:
        return TagEdit::SetFields;
    }
}

// The run over every file: each file's step, then its report, once the batch it was staged in
// is committed, so that no file is reported changed before it is. A full batch is begun, and
// finished once the next one is full: its flush to disk runs while the next files are read.
class TagWriter {
public:
    TagWriter(const Options& o, const WritePolicy& policy, Console& c, RunJournal& journal)
        : o_(o), policy_(policy), console_(c),
          replacer_([&c](const std::string& line) { c.out() << line << '\n'; },
                    RecoveredAudioIntact) {
        replacer_.keepJournal(journal);
        tally_.failed = c.failures(); // inputs that gave no file
        if (!o.tagScheme.isEmpty())
            parser_.emplace(o.tagScheme);
    }
    void process(const std::string& path);
    void finish(size_t left);

private:
    bool plan(const std::string& path, TagChange& change, FileReport& r) const;
    void change(const std::string& path, const std::string& target, uint64_t size, FileReport& r);
    void endBatch();
    size_t abandonStaged();
    void report(const std::vector<Status>& statuses, size_t reports);
    void print(const FileReport& r, const std::string& commitError);

    const Options& o_;
    const WritePolicy& policy_;
    Console& console_;
    std::optional<NameParser> parser_;
    FileReplacer replacer_;
    std::vector<FileReport> queue_; // the reports of the files of the batch begun come first
    size_t begun_ = 0;              // how many
    Tally tally_;
};

// Fields from the name (when asked), then the fields of the command line, which win.
bool TagWriter::plan(const std::string& path, TagChange& change, FileReport& r) const {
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
    // In the order of the window's fields, which the report keeps.
    for (const Field& field : AllFields()) {
        const auto it = fields.find(field.letter);
        if (it == fields.end())
            continue;
        const QString& value = it->second;
        change.fields.push_back({field.letter, !field.number ? ApplyCapitalize(value, o_.caps)
                                               : value.isEmpty()
                                                   ? value
                                                   : QString::number(value.toUInt())});
    }
    for (const auto& [item, value] : o_.freeFields)
        change.freeFields.emplace_back(item, ApplyCapitalize(value, o_.caps));
    return true;
}

void TagWriter::change(const std::string& path, const std::string& target, uint64_t size,
                       FileReport& r) {
    TagRequest request{EditOf(o_.mode), {}};
    if (request.edit == TagEdit::SetFields && !plan(path, request.change, r))
        return;
    const TagStep::Stage stage = [&](const NewContents& contents) {
        if (o_.test)
            return;
        const Status status = replacer_.stage(target, contents);
        r.staged = status.ok();
        if (!r.staged)
            r.error = MessageOf(status);
    };
    TagStep(request, policy_, stage).run(target, size, r);
}

void TagWriter::process(const std::string& path) {
    FileReport r;
    r.path = path;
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
    else
        change(path, target, uint64_t(st.st_size), r);
    queue_.push_back(std::move(r));
    if (replacer_.pending() >= policy_.batchFiles || replacer_.pendingBytes() >= policy_.batchBytes)
        endBatch();
}

void TagWriter::endBatch() {
    if (replacer_.committing())
        report(replacer_.finishCommit(), begun_);
    if (StopRequested()) // the files staged since are left as they were (finish)
        return;
    replacer_.beginCommit();
    begun_ = queue_.size();
}

// After a stop: the files staged and not yet begun are left as they were, and not reported;
// returns how many.
size_t TagWriter::abandonStaged() {
    const auto staged = [](const FileReport& r) { return r.staged; };
    queue_.erase(std::remove_if(queue_.begin() + long(begun_), queue_.end(), staged), queue_.end());
    return replacer_.abandon();
}

// Prints the first `reports` reports, those of the files whose statuses are given.
void TagWriter::report(const std::vector<Status>& statuses, size_t reports) {
    size_t next = 0;
    for (size_t i = 0; i < reports; ++i)
        print(queue_[i], queue_[i].staged ? MessageOf(statuses[next++]) : std::string());
    queue_.erase(queue_.begin(), queue_.begin() + long(reports));
    begun_ = 0;
}

void TagWriter::print(const FileReport& r, const std::string& commitError) {
    const std::string error = r.error.empty() ? commitError : r.error;
    if (!error.empty()) {
        console_.fail(r.path, error);
        ++tally_.failed;
        return;
    }
    std::ostream& out = console_.out();
    const bool changed = r.changed;
    out << console_.shown(r.path) << ": "
        << (changed ? (o_.test ? "would change" : "changed") : "unchanged") << '\n';
    for (const std::string& note : r.notes)
        out << "  " << note << '\n';
    if (changed && r.notes.empty())
        out << "  tags written again; every field reads as before\n";
    console_.done(r.path, changed ? (o_.test ? "would change" : "changed") : "unchanged", r.notes);
    ++(changed ? tally_.changed : tally_.unchanged);
}

void TagWriter::finish(size_t left) {
    if (replacer_.committing())
        report(replacer_.finishCommit(), begun_);
    if (StopRequested())
        left += abandonStaged();
    replacer_.beginCommit();
    report(replacer_.finishCommit(), queue_.size());
    replacer_.syncFolders();
    if (left > 0)
        console_.stopped(left);
    console_.summary(SummaryLine(tally_, EffectOf(o_.test)), "tag", EffectOf(o_.test));
}

} // namespace

void WriteTags(const std::vector<std::string>& files, const Options& options,
               const WritePolicy& policy, Console& console, RunJournal& journal) {
    TagWriter writer(options, policy, console, journal);
    size_t done = 0;
    for (; done < files.size() && !StopRequested(); ++done) // a stop acts between files
        writer.process(files[done]);
    writer.finish(files.size() - done);
}

} // namespace orvo
