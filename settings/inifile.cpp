// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/inifile.h"

#include "settings/settingslocation.h"
#include "settings/valuetext.h"

#include "base/eightbittext.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryFile>

#include <filesystem>

namespace orvo {
namespace {

struct IniLine {
    enum Kind { Other, Section, Key };
    QByteArray raw; // as stored, with its own line end (none on an unterminated last line)
    Kind kind = Other;
    QString name;  // section name or key
    QString value; // text after "=", blanks removed, quotes kept
    // The encoding the line was read in, which a rewrite of its value keeps where it can.
    EightBitEncoding encoding = EightBitEncoding::Locale;
};

bool IsTerminated(const QByteArray& raw) {
    return raw.endsWith('\n');
}

QByteArray Body(const QByteArray& raw) {
    QByteArray body = raw;
    if (body.endsWith('\n'))
        body.chop(1);
    if (body.endsWith('\r'))
        body.chop(1);
    return body;
}

IniLine ParseLine(const QByteArray& raw) {
    IniLine line;
    line.raw = raw;
    const EightBitText decoded = DecodeEightBitText(Body(raw));
    line.encoding = decoded.encoding;
    const QString text = decoded.text.trimmed();
    if (text.isEmpty())
        return line;
    const qsizetype close = text.lastIndexOf(u']');
    if (text.startsWith(u'[') && close > 0) {
        line.kind = IniLine::Section;
        line.name = text.mid(1, close - 1);
        return line;
    }
    // A line without "=" is a key without a value, as the Windows profile functions read it.
    const qsizetype eq = text.indexOf(u'=');
    line.kind = IniLine::Key;
    line.name = (eq < 0 ? text : text.left(eq)).trimmed();
    line.value = eq < 0 ? QString() : text.mid(eq + 1).trimmed();
    return line;
}

QList<IniLine> ParseFile(const QByteArray& data) {
    QList<IniLine> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        end = end < 0 ? data.size() : end + 1;
        lines.append(ParseLine(data.mid(start, end - start)));
        start = end;
    }
    return lines;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Location {
    qsizetype section = -1;    // the header line
    qsizetype sectionEnd = -1; // the next header, or the end of the file
    qsizetype key = -1;
};

// The first section of that name, and the first key of that name inside it.
Location Find(const QList<IniLine>& lines, const QString& section, const QString& key) {
    Location at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == IniLine::Section && SameName(lines[i].name, section)) {
            at.section = i;
            break;
        }
    }
    if (at.section < 0)
        return at;
    at.sectionEnd = lines.size();
    for (qsizetype i = at.section + 1; i < lines.size(); ++i) {
        if (lines[i].kind == IniLine::Section) {
            at.sectionEnd = i;
            break;
        }
        if (at.key < 0 && lines[i].kind == IniLine::Key && SameName(lines[i].name, key))
            at.key = i;
    }
    return at;
}

QString Unquote(const QString& value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

// A key that would read back as another key or as a section header is refused, and so is one
// with blanks at its ends, which a read drops and so could never find again.
bool CanStandInLine(const QString& section, const QString& key) {
    const QString k = key.trimmed();
    return !HasLineBreak(section) && !HasLineBreak(key) && !k.isEmpty() && k == key &&
           !k.contains(u'=') && !k.startsWith(u'[');
}

QString FirstLine(const QString& value) {
    qsizetype cut = value.size();
    for (QChar c : {u'\r', u'\n'}) {
        const qsizetype at = value.indexOf(c);
        if (at >= 0 && at < cut)
            cut = at;
    }
    return value.left(cut);
}

// Inserts a line, first giving an unterminated line before it its line end.
void InsertLine(QList<IniLine>& lines, qsizetype at, const QByteArray& raw) {
    if (at > 0 && !IsTerminated(lines[at - 1].raw))
        lines[at - 1].raw += "\r\n";
    IniLine line;
    line.raw = raw;
    lines.insert(at, line);
}

qsizetype EndOfSectionText(const QList<IniLine>& lines, const Location& at) {
    qsizetype last = at.section;
    for (qsizetype i = at.section + 1; i < at.sectionEnd; ++i) {
        if (!Body(lines[i].raw).trimmed().isEmpty())
            last = i;
    }
    return last + 1;
}

void PutKey(QList<IniLine>& lines, const QString& section, const QString& key,
            const QString& text) {
    const Location at = Find(lines, section, key);
    if (at.key >= 0) {
        IniLine& line = lines[at.key];
        const QByteArray end = line.raw.mid(Body(line.raw).size());
        line.raw = EncodeEightBitText(line.name + u'=' + text, line.encoding) + end;
    } else if (at.section >= 0) {
        InsertLine(lines, EndOfSectionText(lines, at), (key + u'=' + text).toLocal8Bit() + "\r\n");
    } else {
        InsertLine(lines, lines.size(), (u'[' + section + u']').toLocal8Bit() + "\r\n");
        InsertLine(lines, lines.size(), (key + u'=' + text).toLocal8Bit() + "\r\n");
    }
}

bool ReadWhole(const QString& path, QByteArray* data) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *data = file.readAll();
    return file.error() == QFile::NoError;
}

// Used where no new file can be made beside the old one (a folder the user cannot write that
// holds a file he can): the save is kept, only its atomicity is lost.
bool WriteInPlace(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(data) == data.size() && file.flush();
}

// A new file beside the old one, renamed over it, so that a crash or a full disk leaves the old
// file whole. A link is followed: the file it points to is replaced, not the link. A file made
// read-only is left alone. There is no sync to disk: a save is some 55 writes while the window
// closes, and a sync for each took a good part of a second; journalling file systems write the
// new data before they commit a rename that replaces a file.
bool ReplaceWhole(const QString& path, const QByteArray& data) {
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    QFile existing(target);
    // A first write makes the file empty, so that it gets the permissions a new file gets.
    if (!existing.exists() && !existing.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    existing.close();
    if (!QFileInfo(target).isWritable())
        return false;
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return WriteInPlace(target, data);
    if (temp.write(data) != data.size() || !temp.flush() ||
        !temp.setPermissions(existing.permissions()))
        return false;
    temp.close();
    std::error_code error;
    std::filesystem::rename(QFileInfo(temp.fileName()).filesystemAbsoluteFilePath(),
                            QFileInfo(target).filesystemAbsoluteFilePath(), error);
    if (error)
        return false;
    temp.setAutoRemove(false);
    return true;
}

// The first `limit` characters; a character outside the basic plane counts as one.
QString FirstCharacters(const QString& text, int limit) {
    qsizetype end = 0;
    for (int n = 0; n < limit && end < text.size(); ++n) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

} // namespace

QString IniFile::Read(const QString& section, const QString& key) const {
    QByteArray data;
    if (!ReadWhole(path_, &data))
        return {};
    const QList<IniLine> lines = ParseFile(data);
    const Location at = Find(lines, section, key);
    return at.key < 0 ? QString() : Unquote(lines[at.key].value);
}

bool IniFile::Write(const QString& section, const QString& key, const QString& value) const {
    if (!CanStandInLine(section, key))
        return false;
    QByteArray data;
    // A file that exists but cannot be read is left alone rather than replaced by one key.
    if (!ReadWhole(path_, &data))
        return false;
    QList<IniLine> lines = ParseFile(data);
    PutKey(lines, section, key, FirstLine(value));
    data.clear();
    for (const IniLine& line : lines)
        data += line.raw;
    return ReplaceWhole(path_, data);
}

QString ReadIniValue(const QString& section, const QString& key, const QString& fileName) {
    return FirstCharacters(IniFile(ResolveSettingsFile(fileName)).Read(section, key),
                           kIniValueLimit);
}

bool WriteIniValue(const QString& section, const QString& key, const QVariant& value,
                   const QString& fileName) {
    return IniFile(ResolveSettingsFile(fileName)).Write(section, key, IniValueText(value));
}

bool ReadIniBool(const QString& section, const QString& key, const QString& fileName) {
    const QString value = ReadIniValue(section, key, fileName).toLower();
    return value == u"1" || value == u"true";
}

} // namespace orvo
