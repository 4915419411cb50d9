// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/paths.h"

#include <QDir>
#include <QFileInfo>

namespace orvo {

namespace {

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

QChar PathSeparator() {
    return QDir::separator();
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

bool JobFilesCanCarry(const QString& path) {
    return !path.contains(QChar('"')) && !path.contains(QChar('\n')) && !path.contains(QChar('\r'));
}

} // namespace orvo
