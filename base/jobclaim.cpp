/*
 * Keeps a job's claim file: wait until no live claim remains, write a fresh random token into a
 * new claim, and later remove the claim only while it still holds that token. A claim is live only
 * while it exists and is younger than kJobClaimStale.
 */
#include "base/jobclaim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>

namespace orvo {

namespace {

bool IsLive(const QString& path) {
    const QFileInfo info(path);
    // The age counts in whole seconds: a claim last modified 59 seconds ago is live, and one
    // modified 60 seconds ago is not.
    return info.exists() &&
           info.lastModified().secsTo(QDateTime::currentDateTime()) < kJobClaimStale.count();
}

} // namespace

bool WaitForJobClaim(const QString& path, std::chrono::milliseconds wait) {
    const QDateTime until = QDateTime::currentDateTime().addMSecs(wait.count());
    while (IsLive(path)) {
        if (QDateTime::currentDateTime() >= until)
            return false;
        // Polls every 20 ms; a wait of 0 still returns true when no live claim lies there.
        QThread::msleep(20);
    }
    return true;
}

QByteArray NewJobClaimToken() {
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

bool MakeJobClaim(const QString& path, const QByteArray& token, QString* error) {
    // The token goes to a temporary file that commit() renames into place, so a reader never sees
    // half of it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(token) < 0 ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray JobClaimToken(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
}

QString JobReportPath(const QString& folder, const QByteArray& token) {
    return QDir(folder).filePath(QStringLiteral("Job report %1.jsonl").arg(QLatin1String(token)));
}

void ReleaseJobClaim(const QString& path, const QByteArray& token) {
    // An empty token is refused because JobClaimToken gives empty for a missing or unreadable
    // claim, and the two would otherwise match.
    if (!token.isEmpty() && JobClaimToken(path) == token)
        QFile::remove(path);
}

} // namespace orvo
