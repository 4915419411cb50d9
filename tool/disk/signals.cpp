// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/signals.h"

#include <initializer_list>

namespace orvo {

HeldSignals::HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

HeldSignals::~HeldSignals() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace orvo
