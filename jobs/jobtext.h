// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvo {

// Writes text in the locale's 8-bit encoding followed by CR LF, replacing the file or appending
// to it. Returns false and describes the failure in *error when the file cannot be written.
bool WriteTextFile(const QString& text, const QString& path, bool append, QString* error = nullptr);

// The value in double quotes, as the job script gives a folder or a job file to the command
// interpreter (which takes quotes as grouping only).
QString Quoted(const QString& value);

// A value as the option file and the file list file give it to the tool, whose @-file reader
// follows the C runtime's rules: in double quotes, each double quote inside written as \" and
// the backslashes right before a double quote (or the closing one) doubled; line breaks become
// blanks. A value without a double quote and without a trailing backslash is written exactly as
// Quoted() writes it.
QString QuotedArgument(const QString& value);

// A value that the option file gives without quotes (a sort key): as it stands when it holds
// no blank, tab, double quote or line break, or is empty; otherwise QuotedArgument(), so that it
// still reaches the tool as one word.
QString ArgumentWord(const QString& value);

// A path as a job script must write it: the command interpreter expands % even inside quotes,
// and a doubled %% stands for one %.
QString ScriptPath(const QString& path);

} // namespace orvo
