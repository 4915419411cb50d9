// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/run.h"

#include <optional>

#include "tool/cli/cmdline.h"
#include "tool/cli/console.h"
#include "tool/cli/inputs.h"
#include "tool/cli/jobclaim.h"
#include "tool/cli/stopflag.h"
#include "tool/runs/playlist.h"
#include "tool/runs/renamer.h"
#include "tool/runs/showrun.h"
#include "tool/runs/tagrun.h"
#include "tool/runs/undo.h"

// A run is one pipeline: the words of the command line (with the @-files read), the options they
// give, the files the inputs give, and the run of the chosen mode over those files.
namespace orvo {

namespace {

constexpr int kAllWell = 0, kSomeFailed = 1, kUsageError = 2;

// The options to run with; nothing, with `status` set, when the command line ends the run
// (help, version, or a usage error, which changes nothing).
std::optional<Options> ReadCommandLine(const std::vector<std::string>& args, Console& console,
                                       int& status, std::vector<std::string>& words) {
    std::string error;
    const bool expanded = ExpandArgumentFiles(args, words, error);
    ReleaseJobClaim(); // the job files are read: the front end may write the next job's
    status = kUsageError;
    if (!expanded) {
        console.usageError(error);
        return std::nullopt;
    }
    ParseResult parsed = ParseCommandLine(words);
    status = kAllWell;
    if (parsed.options.help || parsed.options.version) {
        console.out() << (parsed.options.help ? std::string(HelpText()) : VersionText() + '\n');
        return std::nullopt;
    }
    if (!parsed.error.empty()) {
        console.usageError(parsed.error, parsed.detail.option, parsed.detail.value,
                           parsed.detail.problem);
        status = kUsageError;
        return std::nullopt;
    }
    return std::move(parsed.options);
}

std::vector<std::string> ListFiles(const Options& o, Console& console) {
    const InputList inputs =
        CollectInputs(o.inputs, o.recursive ? FolderDepth::WithSubfolders : FolderDepth::OwnFiles);
    for (const InputFailure& failure : inputs.failures)
        console.fail(failure.path, failure.reason);
    // Not a failure: the file is handled, once, under its first name.
    for (const InputRepeat& repeat : inputs.repeats)
        console.out() << console.shown(repeat.path) << ": the same file as "
                      << console.shown(repeat.first) << ", left out\n";
    return inputs.files;
}

// The kind of run its journal names.
const char* KindOf(Mode mode) {
    switch (mode) {
    case Mode::Rename:
        return "rename";
    case Mode::Playlist:
        return "playlist";
    case Mode::Undo:
        return "undo";
    default:
        return "tag";
    }
}

void RunMode(const std::vector<std::string>& files, const Options& o, const WritePolicy& policy,
             Console& console, RunJournal& journal) {
    switch (o.mode) {
    case Mode::Undo:
        UndoRun(o, policy, console, journal);
        break;
    case Mode::History:
        ShowHistory(o, console);
        break;
    case Mode::Show:
        ShowTags(files, console);
        break;
    case Mode::Tag:
    case Mode::Remove:
    case Mode::RemoveId3v2:
        WriteTags(files, o, policy, console, journal);
        break;
    case Mode::Rename:
        RenameFiles(files, o, console, journal);
        break;
    case Mode::Playlist:
        MakePlaylists(files, o, console, journal);
        break;
    }
}

} // namespace

int RunOrvo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const WritePolicy& policy) {
    Console console(out, err);
    int status = kAllWell;
    std::vector<std::string> words;
    const std::optional<Options> options = ReadCommandLine(args, console, status, words);
    if (!options)
        return status;
    const StopOnSignals stop;
    RunJournal journal(KindOf(options->mode), std::move(words));
    console.keepLog({[&journal](const std::string& path, const std::string& reason) {
                         journal.record(FailedFile{path, reason});
                     },
                     [&journal](const std::string& summary, int failed) {
                         journal.finish(RunEnd{summary, uint64_t(failed)});
                     },
                     [&journal] { return journal.id(); }});
    const bool onFiles = options->mode != Mode::Undo && options->mode != Mode::History;
    const std::vector<std::string> files =
        onFiles ? ListFiles(*options, console) : std::vector<std::string>();
    if (policy.listed)
        policy.listed(files);
    RunMode(files, *options, policy, console, journal);
    out.flush();
    return console.failures() > 0 || StopRequested() ? kSomeFailed : kAllWell;
}

} // namespace orvo
