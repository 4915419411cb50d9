// SPDX-License-Identifier: GPL-3.0-or-later
// What orvo tells the user: one block per file, failures on the error stream, and a summary.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orvo {

class Console {
public:
    Console(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    std::ostream& out() { return out_; }
    // One line "orvo: PATH: reason" on the error stream, after what is already printed.
    void fail(const std::string& path, const std::string& reason);
    void usageError(const std::string& message);

    int failures() const { return failures_; }

private:
    std::ostream& out_;
    std::ostream& err_;
    int failures_ = 0;
};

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
