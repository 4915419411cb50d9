// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/cli/console.h"

#include <climits>

#include <unistd.h>

#include "tool/cli/cmdline.h"

namespace orvo {

// report_ is null unless the front end asked for a report. start_ is the moment the summary's
// seconds are measured from.
Console::Console(std::ostream& out, std::ostream& err)
    : out_(out), err_(err), report_(RunReport::FromEnvironment()),
      start_(std::chrono::steady_clock::now()) {
    // If getcwd fails, for example when the path is longer than PATH_MAX, here_ stays empty.
    // full() and shown() then return paths unchanged.
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here))
        here_ = std::string(here) == "/" ? "/" : std::string(here) + "/";
}

Console::~Console() = default;

std::string Console::full(const std::string& path) const {
    // Empty and absolute paths stay as given. With here_ "/music/", "rock/a.mp3" becomes
    // "/music/rock/a.mp3".
    return path.empty() || path[0] == '/' ? path : here_ + path;
}

std::string Console::shown(const std::string& path) const {
    // The prefix compared ends in a slash, so "/musicbox/a.mp3" is not cut under "/music/". A path
    // no longer than here_, such as the folder itself, also stays whole.
    if (here_.empty() || path.size() <= here_.size() || path.compare(0, here_.size(), here_) != 0)
        return path;
    return path.substr(here_.size());
}

void Console::fail(const std::string& path, const std::string& reason) {
    // Flushing the output stream first keeps this error after the lines already written to it.
    out_.flush(); // keep the lines in order where both streams go to one console
    err_ << "orvo: " << shown(path) << ": " << reason << '\n';
    err_.flush();
    // failures_ counts every failure, but failed_ keeps only the first kFailuresRepeated (20) for
    // the summary to repeat. The journal and the report get the full path, the console the shown
    // one.
    if (failed_.size() < kFailuresRepeated)
        failed_.push_back(shown(path) + ": " + reason);
    ++failures_;
    if (log_.failed)
        log_.failed(full(path), reason);
    if (report_)
        report_->file(full(path), "failed", {}, {}, reason);
}

void Console::stopped(size_t left, const char* noun) {
    // With left 1 this prints "1 file left as they were"; with left 3, "3 files ...".
    out_ << "stopped by a signal: " << left << ' ' << noun << (left == 1 ? "" : "s")
         << " left as they were\n";
}

void Console::usageError(const std::string& message, const std::string& option,
                         const std::string& value, const std::string& problem) {
    out_.flush();
    err_ << "orvo: " << message << '\n' << UsageHint() << '\n';
    err_.flush();
    if (report_)
        report_->usage(message, option, value, problem);
}

void Console::done(const std::string& path, const std::string& status,
                   const std::vector<std::string>& changes, const std::string& to) {
    if (report_)
        report_->file(full(path), status, changes, to.empty() ? to : full(to));
}

void Console::summary(const std::string& line, const std::string& job, RunEffect effect) {
    // The journal hears of the end before anything is printed. The run number is then 0 when no
    // journal is kept.
    if (log_.ended)
        log_.ended(line, failures_);
    const uint64_t run = log_.number ? log_.number() : 0;
    const std::string history = "'orvo --history " + std::to_string(run) + "'";
    out_ << line << '\n';
    if (failures_ > 0) {
        out_ << "failed:\n";
        for (const std::string& failure : failed_)
            out_ << "  " << failure << '\n';
        // With 25 failures, 20 are listed, then "and 5 more, named by 'orvo --history 7'" for run
        // 7. Without a run number the line points to the error stream instead.
        if (size_t(failures_) > failed_.size())
            out_ << "  and " << (size_t(failures_) - failed_.size()) << " more, named "
                 << (run ? "by " + history : std::string("on the error stream above")) << '\n';
    }
    // The undo hint appears only for a run that kept a journal.
    if (run)
        out_ << "To undo this run: orvo --undo " << run << '\n';
    if (!report_)
        return;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start_;
    report_->summary(line, job, effect == RunEffect::TestOnly, failures_, seconds.count(), run);
}

std::string SummaryLine(const Tally& t, RunEffect effect, const char* noun) {
    const bool test = effect == RunEffect::TestOnly;
    // Failures count toward the total that decides the plural. Tally{1,1,1} gives "3 files: 1
    // changed, 1 unchanged, 1 failed".
    const int total = t.changed + t.unchanged + t.failed;
    std::string line = std::to_string(total) + " " + noun + (total == 1 ? "" : "s") + ": ";
    line += std::to_string(t.changed) + (test ? " would change, " : " changed, ");
    line += std::to_string(t.unchanged) + " unchanged, " + std::to_string(t.failed) + " failed";
    if (test)
        line += " (test mode: nothing was written)";
    return line;
}

} // namespace orvo
