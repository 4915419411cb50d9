// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/jobtext.h"

#include "base/text.h"

#include <QFile>

namespace orvo {

// Writes the text in the locale's 8-bit encoding plus CR LF, so every file ends with a line break.
// A short write counts as a failure because the byte count must match exactly.
bool WriteTextFile(const QString& text, const QString& path, bool append, QString* error) {
    QFile file(path);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
    QByteArray bytes = text.toLocal8Bit();
    bytes.append("\r\n");
    bool ok = file.open(mode) && file.write(bytes) == bytes.size();
    // Closes only a file that opened. Data flushed by close() can still fail there, so the result
    // is checked again afterwards.
    if (file.isOpen()) {
        file.close(); // flushes; a failure there shows in error()
        ok = ok && file.error() == QFileDevice::NoError;
    }
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

QString Quoted(const QString& value) {
    return QChar('"') + value + QChar('"');
}

QString QuotedArgument(const QString& value) {
    const QString text = OneLine(value);
    QString quoted(QChar('"'));
    qsizetype backslashes = 0;
    for (const QChar c : text) {
        if (c == QChar('\\')) {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is doubled and one more makes the quote literal.
        quoted += QString(c == QChar('"') ? 2 * backslashes + 1 : backslashes, QChar('\\'));
        quoted += c;
        backslashes = 0;
    }
    quoted += QString(2 * backslashes, QChar('\\')); // the closing quote must still close
    return quoted + QChar('"');
}

// An empty value passes through the loop untouched and comes back empty. Only the five listed
// characters force quoting.
QString ArgumentWord(const QString& value) {
    for (const QChar c : value) {
        if (c == QChar(' ') || c == QChar('\t') || c == QChar('"') || c == QChar('\r') ||
            c == QChar('\n'))
            return QuotedArgument(value);
    }
    return value;
}

// For example, 50%\a becomes 50%%\a.
QString ScriptPath(const QString& path) {
    QString escaped = path;
    return escaped.replace(QChar('%'), QStringLiteral("%%"));
}

} // namespace orvo
