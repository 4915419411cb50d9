// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/presetfile.h"

#include "base/eightbittext.h"
#include "base/paths.h"
#include "base/text.h"

#include <QFile>
#include <QSaveFile>

namespace orvo {

QStringList ParsePresetEntries(const QByteArray& content) {
    QStringList entries;
    qsizetype start = 0;
    while (start <= content.size()) {
        qsizetype end = content.indexOf("\r\n", start);
        if (end < 0)
            end = content.size();
        // Each line by itself: a file that older copies wrote in Windows-1252 and this program
        // extended in the locale's encoding holds lines of both.
        const QString line =
            DecodeEightBitText(QByteArrayView(content).sliced(start, end - start)).text;
        if (!TrimControlChars(line).isEmpty())
            entries.append(line);
        start = end + 2;
    }
    return entries;
}

QByteArray FormatPresetEntries(const QStringList& entries) {
    QByteArray content;
    for (const QString& entry : entries) {
        content.append(entry.toLocal8Bit());
        content.append("\r\n");
    }
    return content;
}

bool ReadPresetEntries(const QString& path, QStringList* entries, QString* error) {
    if (!PathExists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (content.isEmpty())
        return false;
    entries->append(ParsePresetEntries(content));
    return true;
}

bool WritePresetEntries(const QString& path, const QStringList& entries, QString* error) {
    QSaveFile file(path);
    const QByteArray content = FormatPresetEntries(entries);
    // commit() renames the finished file over the old one; on any failure the destructor
    // throws the partial copy away and the old file is untouched.
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace orvo
