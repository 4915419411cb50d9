// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/jobclaim.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>

namespace orvo {

namespace {

bool IsLive(const QString& path) {
    const QFileInfo info(path);
    return info.exists() &&
           info.lastModified().secsTo(QDateTime::currentDateTime()) < kJobClaimStale.count();
}

} // namespace

bool WaitForJobClaim(const QString& path, std::chrono::milliseconds wait) {
    const QDateTime until = QDateTime::currentDateTime().addMSecs(wait.count());
    while (IsLive(path)) {
        if (QDateTime::currentDateTime() >= until)
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool MakeJobClaim(const QString& path, QString* error) {
    const quint64 token = QRandomGenerator::system()->generate64();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(token, 16)) < 0 ||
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

void ReleaseJobClaim(const QString& path, const QByteArray& token) {
    if (!token.isEmpty() && JobClaimToken(path) == token)
        QFile::remove(path);
}

} // namespace orvo
