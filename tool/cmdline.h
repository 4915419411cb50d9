// The command line of orvo: @-file expansion, option parsing and the help text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace orvo {

// Splits the text of an @-file into words: blanks and line ends separate, double quotes group
// and are removed, nothing is escaped. A line end also closes an open quote, so one broken line
// of a file list cannot swallow the lines after it.
std::vector<std::string> SplitArgumentText(std::string_view text);

// Replaces every argument "@FILE" by the words of FILE, where it stands. Words read from a file
// are not expanded again. Returns false with `error` set when a file cannot be read.
bool ExpandArgumentFiles(const std::vector<std::string>& args, std::vector<std::string>& words,
                         std::string& error);

struct ParseResult {
    Options options;
    std::string error; // empty when the command line is valid
};

// Parses the expanded words (without the program name) and checks that they fit together.
ParseResult ParseCommandLine(const std::vector<std::string>& words);

const char* HelpText();
// "orvo 1.5.1": the version of the project, as the About window shows it.
std::string VersionText();
const char* UsageHint();

// The sort keys that playlists accept, in the order the help lists them.
const std::vector<std::string>& SortKeys();

} // namespace orvo
