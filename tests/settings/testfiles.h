// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading and writing whole test files.

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTest>

namespace orvo::test {

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The lines, each ended by CR LF, in UTF-8.
inline QByteArray Lines(const QStringList& lines) {
    return lines.isEmpty() ? QByteArray() : (lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8();
}

} // namespace orvo::test
