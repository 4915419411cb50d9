// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/cli/console.h"

#include "tool/cli/cmdline.h"

namespace orvo {

void Console::fail(const std::string& path, const std::string& reason) {
    out_.flush(); // keep the lines in order where both streams go to one console
    err_ << "orvo: " << path << ": " << reason << '\n';
    err_.flush();
    ++failures_;
}

void Console::usageError(const std::string& message) {
    out_.flush();
    err_ << "orvo: " << message << '\n' << UsageHint() << '\n';
    err_.flush();
}

std::string SummaryLine(const Tally& t, RunEffect effect, const char* noun) {
    const bool test = effect == RunEffect::TestOnly;
    const int total = t.changed + t.unchanged + t.failed;
    std::string line = std::to_string(total) + " " + noun + (total == 1 ? "" : "s") + ": ";
    line += std::to_string(t.changed) + (test ? " would change, " : " changed, ");
    line += std::to_string(t.unchanged) + " unchanged, " + std::to_string(t.failed) + " failed";
    if (test)
        line += " (test mode: nothing was written)";
    return line;
}

} // namespace orvo
