// SPDX-License-Identifier: GPL-3.0-or-later
// Holding back the signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT) while files are
// being written, so that they act between batches, never in the middle of one.
#pragma once

#include <csignal>

namespace orvo {

class HeldSignals {
public:
    HeldSignals();
    // A signal that waited acts now.
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous_;
};

} // namespace orvo
