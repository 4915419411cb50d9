// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <functional>

namespace orvo {

// The socket of this user's running window on this display: in $XDG_RUNTIME_DIR when that is
// the user's alone, else in the private folder of the job files. Empty when neither can be had.
QString InstanceSocketPath();

// Lets a later start of the program hand its files to the window that is already running, so
// that one window (and one save of the settings) stays.
class InstanceChannel final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        HandedOver, // a running window took the paths; this start has nothing more to do
        Listening,  // no window ran: this one now takes the paths of later starts
        Alone,      // neither: *error says why; this start opens its own window
    };

    explicit InstanceChannel(QString socketPath, QObject* parent = nullptr);

    // Hands the paths to the running window, or takes the socket over when none listens on it.
    // A socket of another user, or one in a folder others may change, is neither used nor
    // removed.
    Outcome Claim(const QStringList& paths, QString* error);

    // Where handed paths go; what came before a receiver was set is delivered at once.
    void SetReceiver(std::function<void(const QStringList&)> receiver);

private:
    enum class Handing { Taken, NobodyListens, Failed };
    Handing HandOver(const QStringList& paths, QString* error);
    bool Listen(QString* error);
    void Accept();
    void Deliver(const QStringList& paths);

    QString path_;
    QLocalServer server_;
    std::function<void(const QStringList&)> receiver_;
    QList<QStringList> pending_;
};

} // namespace orvo
