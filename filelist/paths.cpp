// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/paths.h"

namespace orvo {

namespace {

// On Windows both slashes separate folders; elsewhere a backslash is an ordinary character of a
// file name.
bool IsSeparator(QChar c) {
#ifdef Q_OS_WIN
    return c == QChar('/') || c == QChar('\\');
#else
    return c == QChar('/');
#endif
}

qsizetype LastSeparator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsSeparator(path.at(i)))
            return i;
    }
    return -1;
}

// Long lists are cut short so that the message box still fits on the screen.
constexpr qsizetype kListedAtMost = 20;

// A line break inside a listed path is shown as a mark, so that each path keeps one line.
QString OneLine(QString path) {
    const QChar mark(0x21b5);
    return path.replace(QChar('\r'), mark).replace(QChar('\n'), mark);
}

} // namespace

QString ExtractFolder(const QString& path) {
    return path.left(LastSeparator(path) + 1);
}

QString ExtractFileName(const QString& path) {
    return path.mid(LastSeparator(path) + 1);
}

QString RefusedPathsMessage(const QStringList& paths) {
    QString text = QStringLiteral("These files were not added: their paths contain a double quote "
                                  "or a line break, which the job files cannot carry. Please "
                                  "rename them and add them again.\n");
    for (qsizetype i = 0; i < paths.size() && i < kListedAtMost; ++i)
        text += QChar('\n') + OneLine(paths.at(i));
    if (paths.size() > kListedAtMost)
        text += QStringLiteral("\n... and %1 more").arg(paths.size() - kListedAtMost);
    return text;
}

} // namespace orvo
