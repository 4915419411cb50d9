// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/commandsearch.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace orvo {

namespace {

constexpr char kExeSuffix[] = ".exe";

// The word without a ".exe" suffix in any case, or the word itself.
QString WithoutExe(const QString& name) {
    const QLatin1String suffix(kExeSuffix);
    if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
        return name.chopped(suffix.size());
    return name;
}

// The names a word may find, in order. The tool's name in any spelling finds only the tool
// itself, so that a program that is merely spelt alike never gets a job's @-files.
QStringList CandidateNames(const QString& name) {
    if (IsToolWord(name))
        return {QString::fromLatin1(kToolName)};
    const QString bare = WithoutExe(name);
    return bare == name ? QStringList{name} : QStringList{name, bare};
}

QString FindAnyCandidate(const QDir& folder, const QString& name) {
    for (const QString& candidate : CandidateNames(name)) {
        const QFileInfo info(folder, candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

} // namespace

bool IsToolWord(const QString& word) {
    const QString name = QFileInfo(word).fileName();
    return WithoutExe(name).compare(QLatin1String(kToolName), Qt::CaseInsensitive) == 0;
}

QString FindCommand(const QString& word, const QString& currentFolder, const QString& searchPath) {
    if (word.isEmpty())
        return {};
    if (word.contains(u'/')) {
        const QFileInfo path(QDir(currentFolder), word);
        if (path.fileName().isEmpty())
            return {};
        return FindAnyCandidate(path.absoluteDir(), path.fileName());
    }
    const QStringList folders = searchPath.split(u':');
    for (const QString& folder : folders) {
        if (folder.isEmpty() || QDir::isRelativePath(folder))
            continue;
        const QString found = FindAnyCandidate(QDir(folder), word);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace orvo
