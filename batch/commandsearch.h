// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvo {

// The tagging tool's own program name; the job scripts call it as `orvo` and `Orvo.exe`.
inline constexpr char kToolName[] = "orvo";

// True for a word that names the tool in any spelling ("orvo", "ORVO", "Orvo.exe", a path
// ending in one of them).
bool IsToolWord(const QString& word);

// Finds the program that a command word of a job script names; empty when there is none.
//
// Unlike the Windows command interpreter, a word without a separator is looked up in the
// search path only, never in the current folder first: a playlist job changes into the user's
// music folder before it calls `orvo`, and a program of that name lying there must not run.
// The launcher puts the folder of orvo-frontend (which holds orvo and orvo-batch) in front of
// PATH, so `orvo` is always ours. For the same reason empty and relative PATH entries, which
// would name the current folder, are skipped. A word with a separator is a path, relative to
// the current folder. Names match exactly; a word ending in ".exe" (any case) also finds the
// program without it. A word that names the tool in any spelling (`Orvo.exe`, `ORVO`) finds only
// a program named exactly `orvo`: another program that is merely spelt alike must never be
// handed a job's option and file list files.
QString FindCommand(const QString& word, const QString& currentFolder, const QString& searchPath);

} // namespace orvo
