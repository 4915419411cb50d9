// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text.h"

namespace orvo {

namespace {

bool IsLineControl(QChar c) {
    return c == QChar(0) || c == QChar('\r') || c == QChar('\n');
}

} // namespace

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QChar(' '))
        ++begin;
    // The condition end > begin makes an all-blank text come out empty without a second scan.
    while (end > begin && text.at(end - 1) == QChar(' '))
        --end;
    return text.mid(begin, end - begin);
}

// Example: " x\r\n " loses its blanks to become "x\r\n", then its CR LF to become "x". A tab
// before the line break stops the trim there.
QString TrimControlChars(const QString& text) {
    QString result = TrimBlanks(text);
    qsizetype begin = 0;
    qsizetype end = result.size();
    while (begin < end && IsLineControl(result.at(begin)))
        ++begin;
    while (end > begin && IsLineControl(result.at(end - 1)))
        --end;
    return TrimBlanks(result.mid(begin, end - begin));
}

QString OneLine(const QString& text) {
    QString line = text;
    // CR LF is replaced first, so the pair becomes one blank rather than two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QChar('\r'), QChar(' '));
    line.replace(QChar('\n'), QChar(' '));
    return line;
}

} // namespace orvo
