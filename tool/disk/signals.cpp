// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/signals.h"

#include <initializer_list>

namespace orvo {

HeldSignals::HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

HeldSignals::~HeldSignals() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace orvo
