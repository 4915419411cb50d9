#include "helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvo {

namespace {

bool IsLineControl(QChar c) {
    return c == QChar(0) || c == QChar('\r') || c == QChar('\n');
}

bool HasWildcards(const QString& name) {
    return name.contains(QChar('*')) || name.contains(QChar('?'));
}

// A file search in the way the system's file search answers it: the last path component may hold
// wildcards; folders and hidden entries do not count.
bool FileSearchFinds(const QString& path) {
    const QFileInfo info(path);
    if (!HasWildcards(info.fileName()))
        return info.isFile() && !info.isHidden();
    const QDir dir = info.dir();
    return !dir.entryList({info.fileName()}, QDir::Files).isEmpty();
}

} // namespace

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QChar(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QChar(' '))
        --end;
    return text.mid(begin, end - begin);
}

QChar PathSeparator() {
    return QDir::separator();
}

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

QString EnsureTrailingBackslash(const QString& path) {
    if (path.endsWith(PathSeparator()))
        return path;
    return path + PathSeparator();
}

bool PathExists(const std::optional<QString>& fileName, const std::optional<QString>& folder) {
    if (fileName && fileName->isEmpty())
        return false;
    if (!fileName && (!folder || folder->isEmpty()))
        return false;
    if (!folder)
        return FileSearchFinds(*fileName);
    const QString dir = EnsureTrailingBackslash(*folder);
    if (!fileName)
        return QFileInfo(dir).isDir();
    return FileSearchFinds(dir + *fileName);
}

bool WriteTextFile(const QString& text, const QString& path, bool append, QString* error) {
    QFile file(path);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
    QByteArray bytes = text.toLocal8Bit();
    bytes.append("\r\n");
    bool ok = file.open(mode) && file.write(bytes) == bytes.size();
    if (file.isOpen()) {
        file.close(); // flushes; a failure there shows in error()
        ok = ok && file.error() == QFileDevice::NoError;
    }
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

QString GetTempFolder() {
    const QString folder = TrimControlChars(QDir::tempPath());
    if (folder.isEmpty())
        return folder;
    return EnsureTrailingBackslash(QDir::toNativeSeparators(folder));
}

} // namespace orvo
