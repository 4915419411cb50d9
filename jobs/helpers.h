#pragma once

#include <QString>

#include <optional>

namespace orvo {

// The application title: the caption of the main window, the title of every message box and the
// stem of the settings file's name.
inline constexpr char kAppTitle[] = "Orvo frontend";

// The platform's folder separator, which the path rules of the program treat the way the
// original Windows rules treat a backslash.
QChar PathSeparator();

// Removes blanks (and only blanks) at both ends.
QString TrimBlanks(const QString& text);

// Removes blanks at both ends, then NUL, CR and LF at both ends, then blanks again. Nothing else
// is touched: a tab stays, and so does a control character with a blank between it and the end.
QString TrimControlChars(const QString& text);

// The path with exactly one separator added at its end unless it already ends in one.
QString EnsureTrailingBackslash(const QString& path);

// Called with exactly one of the two. A file name (wildcards allowed) must match at least one
// entry that is neither a folder nor hidden; a folder must exist. Empty arguments give false.
bool PathExists(const std::optional<QString>& fileName, const std::optional<QString>& folder = {});

// Writes text in the locale's 8-bit encoding followed by CR LF, replacing the file or appending
// to it. Returns false and describes the failure in *error when the file cannot be written.
bool WriteTextFile(const QString& text, const QString& path, bool append, QString* error = nullptr);

// The value in double quotes, as the job script gives a folder or a job file to the command
// interpreter (which takes quotes as grouping only).
QString Quoted(const QString& value);

// The text with every line break (CR LF, CR or LF) turned into one blank: the option file is one
// line, and a value or option text from an edited preset or settings file may hold one.
QString OneLine(const QString& text);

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

// False for a path holding a double quote or a line break: the job files quote every path and
// are read line by line, so such a path would end its quoted argument early (and could smuggle
// words into the tool's command line) or be split.
bool JobFilesCanCarry(const QString& path);

// A path as a job script must write it: the command interpreter expands % even inside quotes,
// and a doubled %% stands for one %.
QString ScriptPath(const QString& path);

// The temporary folder (following TMPDIR), ending in the separator; empty when there is none.
// When other users may write to it (a shared /tmp), it is a subfolder of it that is ours alone
// ("orvo-frontend-UID"), and empty when that cannot be had.
QString GetTempFolder();

} // namespace orvo
