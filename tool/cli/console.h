// SPDX-License-Identifier: GPL-3.0-or-later
// What orvo tells the user: one block per file, failures on the error stream, and a summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tool/cli/runreport.h"

namespace orvo {

// Whether a run writes what it changes, or only tells what it would change (--test).
enum class RunEffect { Write, TestOnly };
inline RunEffect EffectOf(bool test) {
    return test ? RunEffect::TestOnly : RunEffect::Write;
}

// The journal a run keeps for its undo, as the console hears of it: told of each failure, told
// of the summary before it is printed (which makes the journal durable), and asked the run's
// number, which is 0 for a run that kept none.
struct RunLog {
    std::function<void(const std::string& path, const std::string& reason)> failed;
    std::function<void(const std::string& summary, int failed)> ended;
    std::function<uint64_t()> number;
};

class Console {
public:
    // Files below the current folder are named relative to it. Also writes the run's report
    // where the front end asked for one (cli/runreport.h), naming every file in full.
    Console(std::ostream& out, std::ostream& err);
    ~Console();

    std::ostream& out() { return out_; }
    // One line "orvo: PATH: reason" on the error stream, after what is already printed; the
    // summary repeats it.
    void fail(const std::string& path, const std::string& reason);
    // A run stopped by a signal tells how many of its files (or other `noun`s) it left as they
    // were, before its summary.
    void stopped(size_t left, const char* noun = "file");
    // A usage error, and where it is about one option's value, which (for the report).
    void usageError(const std::string& message, const std::string& option = {},
                    const std::string& value = {}, const std::string& problem = {});
    void keepLog(RunLog log) { log_ = std::move(log); }
    // What became of a file, for the report only: its status ("changed", "renamed", ...), the
    // changes, the new name.
    void done(const std::string& path, const std::string& status,
              const std::vector<std::string>& changes = {}, const std::string& to = {});
    // The summary line of a `job` ("tag", "rename", "playlist", "undo"), then the failures of
    // the run again, the first kFailuresRepeated of them, so that the end of a long run shows
    // them without scrolling back, and how to undo the run; the summary is reported too.
    void summary(const std::string& line, const std::string& job, RunEffect effect);

    int failures() const { return failures_; }
    // `path` as the report names it: relative to the folder the run works in when it lies
    // below it, else as given.
    std::string shown(const std::string& path) const;
    // `path` in full, for the report: the front end reads it from another folder.
    std::string full(const std::string& path) const;

private:
    std::ostream& out_;
    std::ostream& err_;
    std::string here_; // the current folder, with a slash at its end
    int failures_ = 0;
    std::vector<std::string> failed_; // "PATH: reason", the first kFailuresRepeated
    std::unique_ptr<RunReport> report_;
    RunLog log_;
    std::chrono::steady_clock::time_point start_;
};

constexpr size_t kFailuresRepeated = 20;

// Counts for the summary line of a run that changes files.
struct Tally {
    int changed = 0;
    int unchanged = 0;
    int failed = 0;
};

// "3 files: 1 changed, 1 unchanged, 1 failed", or in test mode "... 1 would change ...".
std::string SummaryLine(const Tally& tally, RunEffect effect, const char* noun = "file");

} // namespace orvo
