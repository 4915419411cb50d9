#include "tool/run.h"

#include "tool/cli/cmdline.h"
#include "tool/cli/console.h"
#include "tool/cli/inputs.h"
#include "tool/cli/jobclaim.h"
#include "tool/runs/playlist.h"
#include "tool/runs/renamer.h"
#include "tool/runs/tagrun.h"

namespace orvo {

int RunOrvo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Console console(out, err);
    std::vector<std::string> words;
    std::string error;
    const bool expanded = ExpandArgumentFiles(args, words, error);
    ReleaseJobClaim(); // the job files are read: the front end may write the next job's
    if (!expanded) {
        console.usageError(error);
        return 2;
    }
    const ParseResult parsed = ParseCommandLine(words);
    const Options& o = parsed.options;
    if (o.help) {
        out << HelpText();
        return 0;
    }
    if (o.version) {
        out << VersionText() << '\n';
        return 0;
    }
    if (!parsed.error.empty()) {
        console.usageError(parsed.error);
        return 2;
    }
    const InputList inputs = CollectInputs(o.inputs, o.recursive);
    for (const InputFailure& failure : inputs.failures)
        console.fail(failure.path, failure.reason);
    // Not a failure: the file is handled, once, under its first name.
    for (const InputRepeat& repeat : inputs.repeats)
        out << repeat.path << ": the same file as " << repeat.first << ", left out\n";
    switch (o.mode) {
    case Mode::Show:
        ShowTags(inputs.files, console);
        break;
    case Mode::Tag:
    case Mode::Remove:
    case Mode::RemoveId3v2:
        WriteTags(inputs.files, o, console);
        break;
    case Mode::Rename:
        RenameFiles(inputs.files, o, console);
        break;
    case Mode::Playlist:
        MakePlaylists(inputs.files, o, console);
        break;
    }
    out.flush();
    return console.failures() > 0 ? 1 : 0;
}

} // namespace orvo
