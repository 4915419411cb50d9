// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of orvo: @-file expansion, option parsing and the help text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tool/cli/options.h"

namespace orvo {

// Splits the text of an @-file into words by the rules of the C runtime's command line: blanks,
// tabs and line ends separate; double quotes group and are removed; \" is a literal quote, and
// backslashes are literal unless they precede a quote (2n of them then stand for n, 2n+1 for n
// and a literal quote). A line end also closes an open quote, so one broken line of a file list
// cannot swallow the lines after it. The front end's composers write values by the same rules.
std::vector<std::string> SplitArgumentText(std::string_view text);

// Replaces every argument "@FILE" by the words of FILE, where it stands. Words read from a file
// are not expanded again. Returns false with `error` set when a file cannot be read.
bool ExpandArgumentFiles(const std::vector<std::string>& args, std::vector<std::string>& words,
                         std::string& error);

// What a usage error says of one option's value: the front end shows it under the caption of
// the control that holds the value ("Year: 'abc' is not a year").
struct UsageDetail {
    std::string option;
    std::string value;
    std::string problem;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is valid
    UsageDetail detail; // where the error is about one option's value
};

// Parses the expanded words (without the program name) and checks that they fit together.
ParseResult ParseCommandLine(const std::vector<std::string>& words);

const char* HelpText();
// "orvo 1.5.1": the version of the project, as the About window shows it.
std::string VersionText();
const char* UsageHint();

// The sort keys that playlists accept, in the order the help lists them.
const std::vector<std::string>& SortKeys();
// The key a sort word names: the window's lists call the track number key "tracknumber", its
// option files "track"; both are taken. Other words stay as they are.
std::string ToolSortKey(const std::string& word);

} // namespace orvo
