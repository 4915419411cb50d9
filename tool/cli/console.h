// What orvo tells the user: one block per file, failures on the error stream, and a summary.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orvo {

class Console {
public:
    // Files below the current folder are named relative to it.
    Console(std::ostream& out, std::ostream& err);

    std::ostream& out() { return out_; }
    // One line "orvo: PATH: reason" on the error stream, after what is already printed; the
    // summary repeats it.
    void fail(const std::string& path, const std::string& reason);
    // The summary line, then the failures of the run again, the first kFailuresRepeated of them,
    // so that the end of a long run shows them without scrolling back.
    void summary(const std::string& line);
    // A run stopped by a signal tells how many of its files (or other `noun`s) it left as they
    // were, before its summary.
    void stopped(size_t left, const char* noun = "file");
    void usageError(const std::string& message);

    int failures() const { return failures_; }
    // `path` as the report names it: relative to the folder the run works in when it lies
    // below it, else as given.
    std::string shown(const std::string& path) const;

private:
    std::ostream& out_;
    std::ostream& err_;
    std::string here_; // the current folder, with a slash at its end
    int failures_ = 0;
    std::vector<std::string> failed_; // "PATH: reason", the first kFailuresRepeated
};

constexpr size_t kFailuresRepeated = 20;

// Counts for the summary line of a run that changes files.
struct Tally {
    int changed = 0;
    int unchanged = 0;
    int failed = 0;
};

// Whether a run writes what it changes, or only tells what it would change (--test).
enum class RunEffect { Write, TestOnly };
inline RunEffect EffectOf(bool test) {
    return test ? RunEffect::TestOnly : RunEffect::Write;
}

// "3 files: 1 changed, 1 unchanged, 1 failed", or in test mode "... 1 would change ...".
std::string SummaryLine(const Tally& tally, RunEffect effect, const char* noun = "file");

} // namespace orvo
