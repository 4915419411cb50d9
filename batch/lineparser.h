// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace orvo {

// The line rules of a job script, as the Windows command interpreter applies them to a batch
// file, for the subset the front end writes.

// Splits the script into lines; CR LF and LF both end a line. The text is in the locale's
// 8-bit encoding.
QStringList ScriptLines(const QByteArray& script);

// Expands the % forms of a batch line: %% is %, %0 the script path, %1 to %9 and %* empty (a
// job script gets no arguments), %NAME% the environment variable (empty when unset); a lone %
// is dropped. Runs before quotes are looked at, so it applies inside quotes too.
QString ExpandPercents(const QString& line, const QString& scriptPath,
                       const QProcessEnvironment& environment);

// Position of the first of | & < > outside double quotes at or after `from`, or -1.
int FindOperator(const QString& text, int from = 0);

// Splits a command line into words the way a Windows program's C runtime does: blanks and tabs
// separate, double quotes group and are removed. A backslash is an ordinary character here.
QStringList SplitArguments(const QString& text);

// The first word of a command line as written (quotes kept); *rest gets what follows it,
// separator included.
QString CommandWord(const QString& text, QString* rest);

// A drive line: a letter and a colon, or a slash and at most one more character (the first two
// characters of an absolute folder). It selects a drive on Windows and does nothing here.
bool IsDriveLine(const QString& line);

} // namespace orvo
