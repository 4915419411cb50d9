// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/presetlists.h"

#include "base/paths.h"

#include <QFileInfo>

namespace orvo {

QString PresetFilePath(const QString& folder, const QString& fileName) {
    return EnsureTrailingBackslash(folder) + fileName;
}

QString PresetFileToLoad(const QString& folder, const QString& shippedFolder,
                         const QString& fileName) {
    const QString own = PresetFilePath(folder, fileName);
    // An existing own file wins even when it is empty. With no shippedFolder, the own path is
    // returned even when missing, and reading it then adds nothing.
    if (shippedFolder.isEmpty() || QFileInfo::exists(own))
        return own;
    return PresetFilePath(shippedFolder, fileName);
}

bool ObsoleteGenresFilePresent(const QString& folder) {
    return PathExists(QString::fromLatin1(kObsoleteGenresFile), folder);
}

} // namespace orvo
