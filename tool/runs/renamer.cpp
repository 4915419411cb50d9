// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/runs/renamer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/paths.h"
#include "tool/cli/stopflag.h"
#include "tool/disk/messages.h"
#include "tool/disk/renamejournal.h"
#include "tool/names/scheme.h"
#include "tool/names/textcase.h"
#include "tool/tags/audiofile.h"

namespace orvo {

namespace {

// What comes before the name in `path`, its last slash included; empty for a bare name.
std::string FolderPrefixOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// One file of the run: where it is, where it would go, and why it cannot when it cannot.
struct Move {
    std::string path;
    std::string target;
    std::string error;
    QString detected; // the common scheme the old name was read by, as tagging reports it
    struct stat st {};

    bool moves() const { return error.empty() && target != path; }
    // The new name relative to the file's folder.
    // Empty for a file that got no new name.
    std::string newName() const {
        const size_t folder = FolderPrefixOf(path).size();
        return target.size() > folder ? target.substr(folder) : std::string();
    }
};

// "A and B" or "A, B and C".
std::string ListOf(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// The folders that the batch's newest entry lies in and that do not exist yet, parents first.
void AddFoldersToMake(RenameBatch& batch) {
    const std::string name = batch.entries.back().newName;
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        const std::string folder = name.substr(0, slash);
        struct stat st;
        if (std::find(batch.made.begin(), batch.made.end(), folder) == batch.made.end() &&
            ::lstat((batch.folder + "/" + folder).c_str(), &st) != 0)
            batch.made.push_back(folder);
    }
}

constexpr size_t kWholeBatch = SIZE_MAX;

// Why a rename run changed nothing: the file of the batch that failed (every file of it, when
// its journal could not be written), and the reason.
struct RunFailure {
    size_t batch = 0;
    size_t entry = kWholeBatch;
    std::string reason;
};

// Writes the journals, moves every file, and takes every file back when one cannot move.
std::optional<RunFailure> MoveAll(std::vector<RenameBatch>& batches,
                                  const std::function<void(const std::string&)>& notice) {
    std::vector<RenameJournal> journals(batches.size());
    for (size_t b = 0; b < batches.size(); ++b)
        if (const int err = journals[b].begin(batches[b])) {
            for (size_t k = 0; k < b; ++k)
                journals[k].end(batches[k]);
            return RunFailure{b, kWholeBatch,
                              "not renamed: cannot write the rename journal in " +
                                  batches[b].folder + ": " + std::strerror(err)};
        }
    std::optional<RunFailure> result;
    if (const std::optional<MoveFailure> failed = MoveFiles(batches, RenameWay::Forward)) {
        const RenameBatch& batch = batches[failed->batch];
        const std::string target =
            batch.folder + "/" +
            (batch.entries.empty() ? std::string() : batch.entries[failed->entry].newName);
        result = RunFailure{failed->batch, failed->entry,
                            "not renamed: cannot rename to " + target + ": " +
                                std::strerror(failed->error)};
        if (MoveFiles(batches, RenameWay::Back)) {
            result->entry = kWholeBatch;
            result->reason += "; the files could not all be given back their old names: the "
                              "next run in " +
                              batch.folder + " finishes the renames";
            return result;
        }
    }
    for (size_t b = 0; b < batches.size(); ++b)
        if (!journals[b].end(batches[b]))
            notice(journals[b].path() + ": kept, since the renames are not yet on the disk for "
                                        "sure; the next run in the folder removes it");
    return result;
}

// The run's renames into its journal, durable before any file moves; why not, when they are not.
std::optional<std::string> Journal(const std::vector<RenameBatch>& batches, RunJournal& journal) {
    Status status;
    for (const RenameBatch& batch : batches)
        if (status.ok())
            status = journal.record(
                FolderRenames{FullPath(batch.folder), batch.entries, batch.made, {}});
    if (status.ok())
        status = journal.sync();
    return status.ok() ? std::nullopt : std::optional(MessageOf(status));
}

class Renamer {
public:
    Renamer(const Options& o, Console& c, RunJournal& journal)
        : o_(o), console_(c), journal_(journal) {
        tally_.failed = c.failures(); // inputs that gave no file
        if (o.renameSource == RenameSource::OldName)
            parser_.emplace(o.oldScheme);
    }
    void run(const std::vector<std::string>& files);

private:
    bool fields(const std::string& path, Fields& out, QString& detected, std::string& error);
    Move plan(const std::string& path);
    void checkNames(std::vector<Move>& moves) const;
    void checkShared(std::vector<Move>& moves);
    void checkExisting(std::vector<Move>& moves) const;
    std::string keyOf(const Move& m);
    void apply(std::vector<Move>& moves);
    void report(const std::vector<Move>& moves, const std::string& nothingDone);

    const Options& o_;
    Console& console_;
    RunJournal& journal_;
    std::optional<NameParser> parser_;
    Tally tally_;
    std::map<std::string, NameCase> cases_; // of the folders the new names lie in
};

bool Renamer::fields(const std::string& path, Fields& out, QString& detected, std::string& error) {
    const std::string stem = StemOf(path);
    if (o_.renameSource == RenameSource::Tags) {
        auto audio = AudioFile::Open(DiskStream(path, error), Read::Tags, error);
        if (!audio)
            return false;
        out = ReadAudioInfo(*audio).fields;
        return true;
    }
    std::optional<Fields> parsed = FieldsFromName(stem, parser_, detected, error);
    if (parsed)
        out = std::move(*parsed);
    return parsed.has_value();
}

Move Renamer::plan(const std::string& path) {
    Move m;
    m.path = path;
    Fields values;
    if (::lstat(path.c_str(), &m.st) != 0) {
        m.error = std::strerror(errno);
        return m;
    }
    if (!fields(path, values, m.detected, m.error))
        return m;
    for (auto& [letter, value] : values) {
        if (letter == 'N' && !value.isEmpty()) // track numbers get two digits: 01, 02 ... 10
            value = QString("%1").arg(value.toUInt(), 2, 10, QChar('0'));
        value = CleanNamePart(ApplyCapitalize(value, o_.caps));
    }
    char missing = 0;
    const std::optional<QString> name = FormatScheme(o_.newScheme, values, missing);
    if (!name) {
        m.error = std::string("no ") + FieldName(missing) + " to build the new name from";
        return m;
    }
    const std::string ext = ExtensionOf(path);
    const std::string oldName = NameOf(path);
    const std::string keptExt = ext.empty() ? "" : oldName.substr(oldName.size() - ext.size() - 1);
    const std::string built = name->toLocal8Bit().toStdString();
    // Checked here, before the extension hides an empty name or part.
    for (size_t start = 0, slash = 0; slash != std::string::npos; start = slash + 1) {
        slash = built.find('/', start);
        if (built.substr(start, slash == std::string::npos ? slash : slash - start).empty())
            m.error = "not renamed: the new name would be empty";
    }
    m.target = FolderPrefixOf(path) + built + keptExt;
    return m;
}

// A name or folder longer than the file system takes.
void Renamer::checkNames(std::vector<Move>& moves) const {
    for (Move& m : moves) {
        const std::string name = m.newName();
        for (size_t start = 0, slash = 0; m.moves() && slash != std::string::npos;
             start = slash + 1) {
            slash = name.find('/', start);
            const std::string part = name.substr(start, slash - start);
            if (part.size() > NAME_MAX)
                m.error = "not renamed: the new name is longer than " + std::to_string(NAME_MAX) +
                          " bytes: " + part;
        }
    }
}

// The new name as the folder tells names apart: by the folder's real path, and without case
// where the file system ignores it.
std::string Renamer::keyOf(const Move& m) {
    char resolved[PATH_MAX];
    const std::string folder = FolderOf(m.path);
    std::string key = ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
    key += "/" + m.newName();
    const std::string targetFolder = FolderOf(m.target);
    auto found = cases_.find(targetFolder);
    if (found == cases_.end())
        found = cases_.emplace(targetFolder, CaseOfNames(targetFolder)).first;
    if (found->second == NameCase::Kept)
        return key;
    return QString::fromLocal8Bit(key.c_str()).toCaseFolded().toLocal8Bit().toStdString();
}

// Two files of the run given one name.
void Renamer::checkShared(std::vector<Move>& moves) {
    std::map<std::string, std::vector<size_t>> byKey;
    for (size_t i = 0; i < moves.size(); ++i)
        if (moves[i].moves())
            byKey[keyOf(moves[i])].push_back(i);
    for (const auto& [key, group] : byKey) {
        if (group.size() < 2)
            continue;
        std::vector<std::string> sources, targets;
        for (const size_t i : group) {
            sources.push_back(console_.shown(moves[i].path));
            const std::string target = console_.shown(moves[i].target);
            if (std::find(targets.begin(), targets.end(), target) == targets.end())
                targets.push_back(target);
        }
        const std::string reason =
            ListOf(sources) + (group.size() == 2 ? " would both become " : " would all become ") +
            ListOf(targets) +
            (targets.size() > 1 ? ", one name in a folder that ignores case" : "");
        for (const size_t i : group)
            moves[i].error = reason;
    }
}

// A new name that another file has, one that the run does not rename.
void Renamer::checkExisting(std::vector<Move>& moves) const {
    std::set<std::pair<dev_t, ino_t>> leaving;
    for (const Move& m : moves)
        if (m.moves())
            leaving.emplace(m.st.st_dev, m.st.st_ino);
    for (Move& m : moves) {
        struct stat st;
        if (m.moves() && ::lstat(m.target.c_str(), &st) == 0 &&
            !leaving.count({st.st_dev, st.st_ino}))
            m.error = "not renamed: " + console_.shown(m.target) + " already exists";
    }
}

void Renamer::run(const std::vector<std::string>& files) {
    std::vector<Move> moves;
    std::set<std::string> folders;
    for (const std::string& path : files) {
        if (StopRequested())
            break;
        // A rename run that a killed run left half done is finished before any name is planned.
        if (!o_.test && folders.insert(FolderOf(path)).second)
            RecoverRenames(FolderOf(path),
                           [this](const std::string& line) { console_.out() << line << '\n'; });
        moves.push_back(plan(path));
    }
    checkNames(moves);
    checkShared(moves);
    checkExisting(moves);
    size_t clashes = 0, moving = 0;
    for (const Move& m : moves)
        clashes += !m.error.empty() && !m.target.empty() && m.target != m.path;
    for (const Move& m : moves)
        moving += m.moves();
    if (clashes > 0)
        report(moves, moving == 0 ? std::string()
                                  : (o_.test ? "nothing would be renamed: " : "nothing renamed: ") +
                                        std::to_string(clashes) + " of the new names clash");
    else if (StopRequested())
        report(moves, o_.test ? "nothing would be renamed: the run was stopped"
                              : "nothing renamed: the run was stopped");
    else if (o_.test)
        report(moves, {});
    else
        apply(moves);
    if (StopRequested())
        console_.stopped(files.size() - moves.size());
    console_.summary(SummaryLine(tally_, EffectOf(o_.test)), "rename", EffectOf(o_.test));
}

// Every file's line, in the order given; failures on the error stream. When `nothingDone` says
// why, the files that would have moved stay and count as unchanged.
void Renamer::report(const std::vector<Move>& moves, const std::string& nothingDone) {
    for (const Move& m : moves) {
        if (!m.error.empty()) {
            console_.fail(m.path, m.error);
            ++tally_.failed;
        } else if (m.target == m.path || !nothingDone.empty()) {
            if (m.target == m.path)
                console_.out() << console_.shown(m.path) << ": unchanged\n";
            console_.done(m.path, "unchanged");
            ++tally_.unchanged;
        } else {
            console_.out() << console_.shown(m.path) << (o_.test ? " would become " : " -> ")
                           << console_.shown(m.target) << '\n';
            const std::string scheme = m.detected.isEmpty()
                                           ? std::string()
                                           : "scheme: \"" + m.detected.toStdString() + "\"";
            if (!scheme.empty())
                console_.out() << "  " << scheme << '\n';
            console_.done(m.path, o_.test ? "would rename" : "renamed",
                          scheme.empty() ? std::vector<std::string>() : std::vector{scheme},
                          m.target);
            ++tally_.changed;
        }
    }
    if (!nothingDone.empty())
        console_.out() << nothingDone << '\n';
}

// The run's renames, one journal per folder of the files, all made durable before any file
// moves; then every file moves, or on any failure every file goes back.
void Renamer::apply(std::vector<Move>& moves) {
    std::map<std::string, std::pair<RenameBatch, std::vector<size_t>>> byFolder;
    for (size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        if (!m.moves())
            continue;
        auto& [batch, indices] = byFolder[FolderOf(m.path)];
        batch.folder = FolderOf(m.path);
        batch.entries.push_back(
            {NameOf(m.path), m.newName(), {}, uint64_t(m.st.st_dev), uint64_t(m.st.st_ino)});
        AddFoldersToMake(batch);
        indices.push_back(i);
    }
    std::vector<RenameBatch> batches;
    std::vector<std::vector<size_t>> indices;
    for (auto& [folder, pair] : byFolder) {
        batches.push_back(std::move(pair.first));
        indices.push_back(std::move(pair.second));
    }
    if (const std::optional<std::string> unjournaled = Journal(batches, journal_)) {
        for (Move& m : moves)
            if (m.moves())
                m.error = *unjournaled;
        report(moves, "nothing renamed: every file keeps its old name");
        return;
    }
    const std::optional<RunFailure> failed =
        MoveAll(batches, [this](const std::string& line) { console_.out() << line << '\n'; });
    if (failed)
        for (size_t k = 0; k < indices[failed->batch].size(); ++k)
            if (failed->entry == kWholeBatch || failed->entry == k)
                moves[indices[failed->batch][k]].error = failed->reason;
    report(moves, failed ? "nothing renamed: every file keeps its old name" : std::string());
}

} // namespace

void RenameFiles(const std::vector<std::string>& files, const Options& options, Console& console,
                 RunJournal& journal) {
    Renamer(options, console, journal).run(files);
}

} // namespace orvo
