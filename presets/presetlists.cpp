#include "presetlists.h"

#include "jobs/helpers.h"

namespace orvo {

QString PresetFilePath(const QString& folder, const QString& fileName) {
    return EnsureTrailingBackslash(folder) + fileName;
}

bool ObsoleteGenresFilePresent(const QString& folder) {
    return PathExists(QString::fromLatin1(kObsoleteGenresFile), folder);
}

} // namespace orvo
