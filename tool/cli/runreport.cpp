// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/cli/runreport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace orvo {

namespace {

// The length of the UTF-8 sequence at `i`, or 0 where the bytes are not one.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto byte = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    // The lead byte decides the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four. A lone continuation byte or a byte from 0xF8 up gives 0.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the string counts as not one, so the caller never reads
    // past the end.
    if (n == 0 || i + n > s.size())
        return 0;
    // Each following byte must be a continuation byte (10xxxxxx). The bytes C3 28 fail here and
    // give 0.
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return n;
}

std::string JsonList(const std::vector<std::string>& items) {
    std::string list = "[";
    for (const std::string& item : items)
        list += (list.size() > 1 ? "," : "") + JsonString(item);
    return list + "]";
}

} // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8Length(text, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++i;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out + "\"";
}

std::unique_ptr<RunReport> RunReport::FromEnvironment() {
    const char* path = std::getenv("ORVO_REPORT");
    // An unset or empty ORVO_REPORT means no report. A file that cannot be opened also gives none,
    // and the run goes on.
    if (!path || !*path)
        return nullptr;
    const int fd =
        ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    return fd < 0 ? nullptr : std::make_unique<RunReport>(fd);
}

RunReport::RunReport(int fd) : fd_(fd) {}

RunReport::~RunReport() {
    ::close(fd_);
}

// One write a line, so that a run killed between two files leaves whole lines.
void RunReport::write(const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    // A short write continues from where it stopped, and a write broken by a signal is tried
    // again. Any other error or a zero write drops the rest of the line.
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the report is a courtesy: the run goes on without it
        done += size_t(n);
    }
}

void RunReport::file(const std::string& path, const std::string& status,
                     const std::vector<std::string>& changes, const std::string& to,
                     const std::string& error) {
    // Keys are added only for values that are not empty. A plain change gives
    // {"file":"/music/a.mp3","status":"changed"}.
    std::string line = "{\"file\":" + JsonString(path) + ",\"status\":" + JsonString(status);
    if (!changes.empty())
        line += ",\"changes\":" + JsonList(changes);
    if (!to.empty())
        line += ",\"to\":" + JsonString(to);
    if (!error.empty())
        line += ",\"error\":" + JsonString(error);
    write(line + "}");
}

void RunReport::usage(const std::string& message, const std::string& option,
                      const std::string& value, const std::string& problem) {
    std::string line = "{\"usage\":" + JsonString(message);
    // Once an option is named, "value" and "problem" are written too, even when they are empty.
    if (!option.empty())
        line += ",\"option\":" + JsonString(option) + ",\"value\":" + JsonString(value) +
                ",\"problem\":" + JsonString(problem);
    write(line + "}");
}

void RunReport::summary(const std::string& line, const std::string& job, bool test, int failed,
                        double seconds, uint64_t run) {
    char time[32];
    // The seconds get three decimals: 2.5 gives "2.500". The "run" key appears only when the run
    // kept a journal (run not 0).
    std::snprintf(time, sizeof time, "%.3f", seconds);
    write("{\"summary\":" + JsonString(line) + ",\"job\":" + JsonString(job) +
          ",\"test\":" + (test ? "true" : "false") + ",\"failed\":" + std::to_string(failed) +
          ",\"seconds\":" + time + (run ? ",\"run\":" + std::to_string(run) : std::string()) + "}");
}

} // namespace orvo
