// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/instancechannel.h"

#include "base/tempfolder.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace orvo {

namespace {

constexpr quint32 kGreeting = 0x4f52564f; // tells our handing-over from stray bytes
constexpr char kTaken = 0x06;
constexpr int kWaitMs = 5000;
// Paths of a whole "Open with" fit many times over; more is not a start of ours.
constexpr qint64 kMostBytes = 16 * 1024 * 1024;

// One socket per display: windows on two displays of one user are two windows.
QString DisplayKey() {
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = QStringLiteral("none");
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    return display.replace(unsafe, QStringLiteral("_"));
}

// A folder of ours that nobody else can write to or swap an entry in.
bool IsPrivateFolder(const QString& folder) {
    struct stat info {};
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Empty when the socket may be used: it is absent, or a socket of ours in a private folder.
QString SocketRefusal(const QString& path) {
    const QString folder = QFileInfo(path).path();
    if (!IsPrivateFolder(folder))
        return QStringLiteral("%1: other users could change this folder").arg(folder);
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    if (!S_ISSOCK(info.st_mode))
        return QStringLiteral("%1: not a socket").arg(path);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1: the socket belongs to another user").arg(path);
    return {};
}

} // namespace

QString InstanceSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!IsPrivateFolder(folder)) {
        folder = GetTempFolder();
        if (folder.isEmpty() || !IsJobFolderStillOurs(folder) || !IsPrivateFolder(folder))
            return {};
    }
    return QDir(folder).filePath(QStringLiteral("orvo-frontend-") + DisplayKey() +
                                 QStringLiteral(".socket"));
}

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {
    connect(&server_, &QLocalServer::newConnection, this, &InstanceChannel::Accept);
}

InstanceChannel::Outcome InstanceChannel::Claim(const QStringList& paths, QString* error) {
    if (path_.isEmpty()) {
        *error = QStringLiteral("no private folder for the socket of the running window");
        return Outcome::Alone;
    }
    if (const QString refusal = SocketRefusal(path_); !refusal.isEmpty()) {
        *error = refusal;
        return Outcome::Alone;
    }
    // Two starts at once: the lock lets one look and listen before the other looks.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.tryLock(kWaitMs)) {
        *error = QStringLiteral("%1: locked by another start").arg(lock.fileName());
        return Outcome::Alone;
    }
    switch (HandOver(paths, error)) {
    case Handing::Taken:
        return Outcome::HandedOver;
    case Handing::Failed:
        return Outcome::Alone;
    case Handing::NobodyListens:
        break;
    }
    return Listen(error) ? Outcome::Listening : Outcome::Alone;
}

InstanceChannel::Handing InstanceChannel::HandOver(const QStringList& paths, QString* error) {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(kWaitMs)) {
        const auto failure = socket.error();
        if (failure == QLocalSocket::ServerNotFoundError ||
            failure == QLocalSocket::ConnectionRefusedError)
            return Handing::NobodyListens;
        *error = QStringLiteral("%1: %2").arg(path_, socket.errorString());
        return Handing::Failed;
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << kGreeting << paths;
    socket.write(message);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kWaitMs)) {
    }
    if (socket.waitForReadyRead(kWaitMs) && socket.read(1) == QByteArray(1, kTaken))
        return Handing::Taken;
    *error = QStringLiteral("%1: the running window did not answer").arg(path_);
    return Handing::Failed;
}

// Only reached when nobody answered on the socket: what lies there is a stale socket of ours.
bool InstanceChannel::Listen(QString* error) {
    QLocalServer::removeServer(path_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(path_))
        return true;
    *error = QStringLiteral("%1: %2").arg(path_, server_.errorString());
    return false;
}

void InstanceChannel::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMostBytes) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.startTransaction();
            quint32 greeting = 0;
            QStringList paths;
            in >> greeting >> paths;
            if (!in.commitTransaction())
                return; // the rest is still on its way
            if (greeting != kGreeting) {
                socket->abort();
                return;
            }
            Deliver(paths);
            socket->write(QByteArray(1, kTaken));
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

void InstanceChannel::SetReceiver(std::function<void(const QStringList&)> receiver) {
    receiver_ = std::move(receiver);
    const QList<QStringList> waiting = std::exchange(pending_, {});
    for (const QStringList& paths : waiting)
        receiver_(paths);
}

void InstanceChannel::Deliver(const QStringList& paths) {
    if (receiver_)
        receiver_(paths);
    else
        pending_.append(paths);
}

} // namespace orvo
