#include "base/tempfolder.h"

#include "base/paths.h"
#include "base/text.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvo {

namespace {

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

QString GetTempFolder() {
    const QString folder = TrimControlChars(QDir::tempPath());
    if (folder.isEmpty())
        return folder;
    return PrivateJobFolder(EnsureTrailingBackslash(QDir::toNativeSeparators(folder)));
}

} // namespace orvo
