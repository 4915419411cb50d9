#include "commandsearch.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace orvo {

namespace {

QStringList CandidateNames(const QString& name) {
    QStringList names{name};
    const QString suffix = QStringLiteral(".exe");
    if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
        names.append(name.chopped(suffix.size()));
    return names;
}

bool IsProgram(const QFileInfo& info) {
    return info.isFile() && info.isExecutable();
}

// The exact name first; another spelling of it only when the exact one is not there.
QString FindInFolder(const QDir& folder, const QString& name) {
    const QFileInfo exact(folder, name);
    if (IsProgram(exact))
        return exact.absoluteFilePath();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        const QFileInfo info(folder, entry);
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && IsProgram(info))
            return info.absoluteFilePath();
    }
    return {};
}

QString FindAnyCandidate(const QDir& folder, const QString& name) {
    for (const QString& candidate : CandidateNames(name)) {
        const QString found = FindInFolder(folder, candidate);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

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
