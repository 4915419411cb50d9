// SPDX-License-Identifier: GPL-3.0-or-later
// Holding back the signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT) in the calling
// thread while files are being written, so that they act between batches, never in the middle
// of one. A thread started meanwhile holds them back for good, and they go to the caller's.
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
