// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C and SIGTERM end a run between two files, never inside one: while a StopOnSignals
// lives, the first of them only asks the run to stop, and each run loop asks StopRequested()
// before its next file, then prints what it did so far. A second one acts as it always does.
#pragma once

#include <csignal>

namespace orvo {

class StopOnSignals {
public:
    StopOnSignals();
    // The handlers before it come back; a stop asked for is forgotten.
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

bool StopRequested();

} // namespace orvo
