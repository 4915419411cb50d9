// The runs that look at or change tags: showing them, writing fields and removing tags.
#pragma once

#include <string>
#include <vector>

#include "tool/cli/console.h"
#include "tool/cli/options.h"

namespace orvo {

// Prints format, duration, bitrate and every field of each file.
void ShowTags(const std::vector<std::string>& files, Console& console);

// Tag, Remove and RemoveId3v2 modes. Prints each file's changes and the summary line.
void WriteTags(const std::vector<std::string>& files, const Options& options, Console& console);

// How large a file may be to be changed in memory; larger ones are changed on a copy on disk.
// Tests lower it to exercise that path.
void SetInMemoryLimit(long long bytes);

} // namespace orvo
