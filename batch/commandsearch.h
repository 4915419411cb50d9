#pragma once

#include <QString>

namespace orvo {

// Finds the program that a command word of a job script names; empty when there is none.
//
// Unlike the Windows command interpreter, a word without a separator is looked up in the
// search path only, never in the current folder first: a playlist job changes into the user's
// music folder before it calls `orvo`, and a program of that name lying there must not run.
// The launcher puts the folder of orvo-frontend (which holds orvo and orvo-batch) in front of
// PATH, so `orvo` is always ours. For the same reason empty and relative PATH entries, which
// would name the current folder, are skipped. A word with a separator is a path, relative to
// the current folder. A word ending in ".exe" (any case) also finds the program without it,
// and names match in any case, as Windows file names do, so `Orvo.exe` finds `orvo`.
QString FindCommand(const QString& word, const QString& currentFolder, const QString& searchPath);

} // namespace orvo
