// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/tempfolder.h"

#include "base/paths.h"
#include "base/text.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <cstdlib>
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

// No other user can rename, remove or replace what lies in a folder that root or we own and that
// others may not write to, or may write to only under the sticky bit (as /tmp).
bool OthersCannotSwapEntries(const struct stat& info) {
    return S_ISDIR(info.st_mode) && (info.st_uid == 0 || info.st_uid == ::getuid()) &&
           ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
}

// The folder with every link resolved, when no other user can swap it or any folder above it for
// one of their own; empty otherwise. The job script is started by its path, so each folder on the
// way must stay the one that was checked.
QByteArray SafeRealFolder(const QByteArray& folder) {
    char resolved[PATH_MAX];
    if (!::realpath(folder.constData(), resolved))
        return {};
    const QByteArray real(resolved);
    for (qsizetype end = 0; end < real.size();) {
        qsizetype next = real.indexOf('/', end + 1);
        if (next < 0)
            next = real.size();
        struct stat info {};
        if (::lstat(real.left(next == 0 ? 1 : next).constData(), &info) != 0 ||
            !OthersCannotSwapEntries(info))
            return {};
        end = next;
    }
    return real;
}

// A folder that only its owner may change, on a path no other user can swap.
bool OnlyOwnerWrites(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Our own subfolder NAME of `parent`, made private when it is new; empty when it cannot be had
// (someone else made that name first, or it is a link).
QByteArray OwnSubfolder(const QByteArray& parent, const QByteArray& name) {
    const QByteArray path = parent + '/' + name; // no slash at the end: links stay links
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(path) ? path : QByteArray();
}

// A fresh private folder in `parent` for this process, made once: used when our usual name is
// taken, which must not stop every job.
QByteArray FreshSubfolder(const QByteArray& parent) {
    static QByteArray made;
    if (!made.isEmpty() && made.startsWith(parent + '/') && IsPrivateFolder(made))
        return made;
    QByteArray pattern = parent + "/orvo-frontend-" + QByteArray::number(::getuid()) + "-XXXXXX";
    made = ::mkdtemp(pattern.data()) ? pattern : QByteArray();
    return made;
}

// The job files have fixed names, and the job script is run. A folder that only its owner may
// change is used as it is. In a folder that other users may write to, one of them could put a
// script of their own there first, or change ours before it runs; such a folder gets a subfolder
// that is ours alone: "orvo-frontend-UID", or a fresh one when another user took that name. A
// shared folder without the sticky bit lets others move even our own subfolder aside, so the user's
// runtime folder serves instead. Empty when no folder can be had.
QString PrivateJobFolder(const QString& folder) {
    const QByteArray real = SafeRealFolder(QFile::encodeName(folder));
    if (!real.isEmpty() && OnlyOwnerWrites(real))
        return EnsureTrailingBackslash(QFile::decodeName(real)); // or the writer reports it
    QByteArray own;
    if (!real.isEmpty()) {
        own = OwnSubfolder(real, "orvo-frontend-" + QByteArray::number(::getuid()));
        if (own.isEmpty())
            own = FreshSubfolder(real);
    } else if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); !runtime.isEmpty()) {
        const QByteArray safe = SafeRealFolder(runtime);
        if (!safe.isEmpty() && IsPrivateFolder(safe))
            own = OwnSubfolder(safe, "orvo-frontend");
    }
    return own.isEmpty() ? QString() : EnsureTrailingBackslash(QFile::decodeName(own));
}
#else
QString PrivateJobFolder(const QString& folder) {
    return folder;
}
#endif

} // namespace

QString GetTempFolder() {
    const QString folder = TrimControlChars(QDir::tempPath());
    if (folder.isEmpty())
        return folder;
    return PrivateJobFolder(EnsureTrailingBackslash(QDir::toNativeSeparators(folder)));
}

bool IsJobFolderStillOurs(const QString& folder) {
#ifdef Q_OS_UNIX
    QByteArray path = QFile::encodeName(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const QByteArray real = SafeRealFolder(path);
    return !real.isEmpty() && real == path && OnlyOwnerWrites(real);
#else
    Q_UNUSED(folder);
    return true;
#endif
}

} // namespace orvo
