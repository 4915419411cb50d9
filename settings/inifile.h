// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

namespace orvo {

// One INI file on disk in the Windows private-profile format: "[Section]" lines, each followed by
// "key=value" lines. Sections and keys match without regard to case; the first section and the
// first key of a name count. Texts are the locale's 8-bit encoding; a line that is not valid
// there is read as Windows-1252 (DecodeEightBitText), and a value written into it keeps that
// encoding where every character fits, so an old file's accented values survive a save.
//
// Nothing is cached: every Read parses the file afresh and every Write rewrites it, so another
// running copy or a hand edit between two calls is seen. Lines that Write does not own (comments,
// blank lines, other sections, lines in another line-end style) are written back byte for byte.
class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    const QString& Path() const { return path_; }

    // The value after the key's "=", blanks around it and one pair of enclosing quotation marks
    // (single or double) removed. Empty for an empty value, a missing key, section or file.
    QString Read(const QString& section, const QString& key) const;

    // Replaces the value in the key's line, else appends the key after the last line of its
    // section, else appends the section at the end of the file; creates the file. New lines end
    // in CR LF. The file is replaced atomically (a new file beside it renamed over it), so a
    // crash or a full disk never leaves it half written; a link is followed, a read-only file
    // left alone. A value is cut at its first line break, since the rest would stand as lines of
    // their own. Returns false when nothing was written: the file could not be written, or the
    // section or key cannot stand in an INI line (a line break in either; a key that is
    // empty, holds "=", begins with "[" or has blanks at its ends).
    bool Write(const QString& section, const QString& key, const QString& value) const;

private:
    QString path_;
};

// The longest value ReadIniValue returns, in characters; longer values come back cut.
inline constexpr int kIniValueLimit = 254;

// The stored value (see IniFile::Read) cut to its first kIniValueLimit characters. An empty file
// name stands for the settings file (SettingsFilePath()).
QString ReadIniValue(const QString& section, const QString& key, const QString& fileName);

// Writes the value's text form (IniValueText: "True"/"False", decimal numbers, texts unchanged).
// An empty file name stands for the settings file. Callers may ignore the result.
bool WriteIniValue(const QString& section, const QString& key, const QVariant& value,
                   const QString& fileName);

// True when the value read as ReadIniValue does is "1" or "true" in any mix of cases.
bool ReadIniBool(const QString& section, const QString& key, const QString& fileName);

} // namespace orvo
