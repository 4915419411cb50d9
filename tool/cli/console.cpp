#include "tool/cli/console.h"

#include "tool/cli/cmdline.h"

namespace orvo {

Console::Console(std::ostream& out, std::ostream& err)
    : out_(out), err_(err), report_(RunReport::FromEnvironment()),
      start_(std::chrono::steady_clock::now()) {}

Console::~Console() = default;

void Console::fail(const std::string& path, const std::string& reason) {
    out_.flush(); // keep the lines in order where both streams go to one console
    err_ << "orvo: " << path << ": " << reason << '\n';
    err_.flush();
    ++failures_;
    if (report_)
        report_->file(path, "failed", {}, {}, reason);
}

void Console::usageError(const std::string& message) {
    out_.flush();
    err_ << "orvo: " << message << '\n' << UsageHint() << '\n';
    err_.flush();
    if (report_)
        report_->usage(message);
}

void Console::done(const std::string& path, const std::string& status,
                   const std::vector<std::string>& changes, const std::string& to) {
    if (report_)
        report_->file(path, status, changes, to);
}

void Console::summary(const std::string& line, const std::string& job, RunEffect effect) {
    out_ << line << '\n';
    if (!report_)
        return;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start_;
    report_->summary(line, job, effect == RunEffect::TestOnly, failures_, seconds.count());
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
