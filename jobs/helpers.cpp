#include "helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef Q_OS_UNIX
// A folder that only this user can enter and change: a real folder (not a link), ours, with no
// rights for group or others.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}
#endif

// The job files have fixed names, and the job script is run. In a temporary folder that other
// users may write to (a shared /tmp), one of them could put a script of their own there first or
// change ours before it runs; such a folder gets a subfolder that is ours alone. The empty text
// when that subfolder cannot be made private.
QString PrivateJobFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return folder; // only we can write here, or the writer will report the folder
    const QString own = folder + QStringLiteral("orvo-frontend-%1/").arg(::getuid());
    const QByteArray path = QFile::encodeName(own.chopped(1)); // no slash: links stay links
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(path) ? own : QString();
#else
    return folder;
#endif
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

QString Quoted(const QString& value) {
    return QChar('"') + value + QChar('"');
}

QString OneLine(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QChar('\r'), QChar(' '));
    line.replace(QChar('\n'), QChar(' '));
    return line;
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

QString ArgumentWord(const QString& value) {
    for (const QChar c : value) {
        if (c == QChar(' ') || c == QChar('\t') || c == QChar('"') || c == QChar('\r') ||
            c == QChar('\n'))
            return QuotedArgument(value);
    }
    return value;
}

bool JobFilesCanCarry(const QString& path) {
    return !path.contains(QChar('"')) && !path.contains(QChar('\n')) && !path.contains(QChar('\r'));
}

QString ScriptPath(const QString& path) {
    QString escaped = path;
    return escaped.replace(QChar('%'), QStringLiteral("%%"));
}

QString GetTempFolder() {
    const QString folder = TrimControlChars(QDir::tempPath());
    if (folder.isEmpty())
        return folder;
    return PrivateJobFolder(EnsureTrailingBackslash(QDir::toNativeSeparators(folder)));
}

} // namespace orvo
