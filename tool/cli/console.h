// What orvo tells the user: one block per file, failures on the error stream, and a summary.
#pragma once

#include <chrono>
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

class Console {
public:
    // Also writes the run's report where the front end asked for one (cli/runreport.h).
    Console(std::ostream& out, std::ostream& err);
    ~Console();

    std::ostream& out() { return out_; }
    // One line "orvo: PATH: reason" on the error stream, after what is already printed.
    void fail(const std::string& path, const std::string& reason);
    void usageError(const std::string& message);
    // What became of a file, for the report only: its status ("changed", "renamed", ...), the
    // changes, the new name.
    void done(const std::string& path, const std::string& status,
              const std::vector<std::string>& changes = {}, const std::string& to = {});
    // The summary line of a `job` ("tag", "rename", "playlist"), printed and reported.
    void summary(const std::string& line, const std::string& job, RunEffect effect);

    int failures() const { return failures_; }

private:
    std::ostream& out_;
    std::ostream& err_;
    int failures_ = 0;
    std::unique_ptr<RunReport> report_;
    std::chrono::steady_clock::time_point start_;
};

// Counts for the summary line of a run that changes files.
struct Tally {
    int changed = 0;
    int unchanged = 0;
    int failed = 0;
};

// "3 files: 1 changed, 1 unchanged, 1 failed", or in test mode "... 1 would change ...".
std::string SummaryLine(const Tally& tally, RunEffect effect, const char* noun = "file");

} // namespace orvo
