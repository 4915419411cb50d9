// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingslocation.h"

#include "base/apptitle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvo {
namespace {

// A function-local static, so the override exists on first use whatever the order of calls; an
// empty text means no override is in force.
QString& FolderOverride() {
    static QString folder;
    return folder;
}

// The name comes from the application title, not from the executable's file name, so a renamed
// executable still finds the same settings file.
QString FileIn(const QString& folder) {
    return folder + u'/' + QString::fromUtf8(kAppTitle) + QStringLiteral(".ini");
}

bool CanWriteInto(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

} // namespace

QString ExecutableFolder() {
    const QString& folder = FolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void SetExecutableFolder(const QString& folder) {
    FolderOverride() = folder;
}

QString UserSettingsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QString::fromUtf8(kAppTitle);
}

QString ShippedDataFolder() {
    return QDir::cleanPath(ExecutableFolder() + QStringLiteral("/" ORVO_SHIPPED_DATA));
}

QString ShippedPresetFolder() {
    if (IsBuildTreeCopy())
        return QStringLiteral(ORVO_SOURCE_DATA "/presets");
    return ShippedDataFolder() + QStringLiteral("/presets");
}

// canonicalFilePath resolves links and ".." and gives an empty text for a path that does not
// exist, so a build folder that is gone never matches.
bool IsBuildTreeCopy() {
    const QString build = QFileInfo(QStringLiteral(ORVO_BUILD_BIN)).canonicalFilePath();
    return !build.isEmpty() && QFileInfo(ExecutableFolder()).canonicalFilePath() == build;
}

// Three cases: a settings file already beside the executable wins even in an installed copy; an
// unpacked copy without shipped data and with a writable folder keeps its settings there; anything
// else uses the user folder, made here so that a later write can create the file in it.
QString SettingsFolder() {
    const QString folder = ExecutableFolder();
    const bool installed = QFileInfo(ShippedDataFolder()).isDir();
    if (QFileInfo::exists(FileIn(folder)) || (!installed && CanWriteInto(folder)))
        return folder;
    const QString user = UserSettingsFolder();
    QDir().mkpath(user);
    return user;
}

QString SettingsFilePath() {
    return FileIn(SettingsFolder());
}

QString ResolveSettingsFile(const QString& fileName) {
    return fileName.isEmpty() ? SettingsFilePath() : fileName;
}

} // namespace orvo
