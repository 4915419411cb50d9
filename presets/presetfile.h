// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvo {

// A preset list file holds one entry per line, each line ended by CR LF, in the locale's 8-bit
// encoding; there is no header and no escaping. A line that is not valid in the locale's
// encoding is read as Windows-1252 (DecodeEightBitText), the encoding of copies made on Windows,
// and written back as the same characters in the locale's encoding.

// The entries of a file's content: lines are cut only at CR LF pairs (a lone CR or LF stays in
// its entry), and a line that TrimControlChars reduces to nothing is skipped. Kept entries are
// returned exactly as they stand, blanks included; duplicates stay.
QStringList ParsePresetEntries(const QByteArray& content);

// The file content for a list: every entry, the empty ones too, followed by CR LF. No entries
// give no bytes at all.
QByteArray FormatPresetEntries(const QStringList& entries);

// Appends the entries of the file at path to *entries. True when the file existed and held at
// least one byte; a missing, empty or unreadable file adds nothing and gives false. An unreadable
// file also describes the failure in *error.
bool ReadPresetEntries(const QString& path, QStringList* entries, QString* error = nullptr);

// Replaces the file at path with the entries. The new content is written beside the file and
// renamed over it only when complete, so the old file stays whole when the write fails; then the
// result is false and *error says why.
bool WritePresetEntries(const QString& path, const QStringList& entries, QString* error = nullptr);

} // namespace orvo
