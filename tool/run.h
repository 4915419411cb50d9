// SPDX-License-Identifier: GPL-3.0-or-later
// The whole of one orvo run, from the program's arguments to its exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tool/runs/writepolicy.h"

namespace orvo {

// Exit statuses: 0 all went well, 1 some file failed, 2 a usage error changed nothing.
int RunOrvo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const WritePolicy& policy = {});

} // namespace orvo
