// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/cli/stopflag.h"

#include <atomic>

namespace orvo {

namespace {

// Set only by the handler and cleared by the constructor and destructor; being std::atomic<bool>,
// the handler can store to it while run loops load it.
std::atomic<bool> gStop{false};

void AskToStop(int) {
    gStop.store(true);
}

} // namespace

StopOnSignals::StopOnSignals() {
    // Cleared first, so a stop asked for under an earlier StopOnSignals does not end this run at
    // once.
    gStop.store(false);
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // the second signal ends the process as usual
    // The handlers in place before are kept so that the destructor can put them back.
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

StopOnSignals::~StopOnSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    gStop.store(false);
}

bool StopRequested() {
    return gStop.load();
}

} // namespace orvo
