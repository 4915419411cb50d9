#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace orvo {

// Tells when a started job has ended: its report exists and orvo-batch no longer holds its lock
// (it ended, or was killed). A job whose report never appears (its terminal did not start) is
// given up after a minute.
class JobWatcher final : public QObject {
    Q_OBJECT
public:
    explicit JobWatcher(QString reportPath, QObject* parent = nullptr);
    const QString& reportPath() const { return reportPath_; }

signals:
    void finished(const QString& reportPath);
    void abandoned(const QString& reportPath);

private:
    void check();

    QString reportPath_;
    QTimer timer_;
    int waited_ = 0; // ms without a report
};

// Whether the job writing the report at `path` has ended: false while orvo-batch holds it.
bool JobHasEnded(const QString& path);

} // namespace orvo
