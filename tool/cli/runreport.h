// SPDX-License-Identifier: GPL-3.0-or-later
// The report of a run for the front end's "Job results" window: JSON Lines, one object a line,
// written as the run goes, so that a killed run leaves the lines of the files it got to. Each
// object begins with its kind's key:
//   {"file": PATH, "status": STATUS, "changes": [TEXT...], "to": NEW NAME, "error": REASON}
//   {"usage": MESSAGE, "option": OPTION, "value": VALUE, "problem": TEXT}   (the last three
//    where the error is about the value of one option)
//   {"summary": LINE, "job": "tag"|"rename"|"playlist"|"show", "test": BOOL, "failed": N,
//    "seconds": S, "run": N}   ("run": the number that undoes it, where it kept a journal)
// The front end names the file in ORVO_REPORT; a run without it writes no report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvo {

class RunReport {
public:
    // The report named in ORVO_REPORT, made anew (never through a link); nothing without one or
    // when it cannot be made.
    static std::unique_ptr<RunReport> FromEnvironment();
    explicit RunReport(int fd);
    ~RunReport();
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    void file(const std::string& path, const std::string& status,
              const std::vector<std::string>& changes = {}, const std::string& to = {},
              const std::string& error = {});
    void usage(const std::string& message, const std::string& option = {},
               const std::string& value = {}, const std::string& problem = {});
    void summary(const std::string& line, const std::string& job, bool test, int failed,
                 double seconds, uint64_t run);

private:
    void write(const std::string& line);
    int fd_;
};

// `text` as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

} // namespace orvo
