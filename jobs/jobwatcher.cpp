/*
 * Polls a job's report every 250 ms from the timer started in the constructor. check() emits
 * finished once a shared lock on the report can be taken, and emits abandoned once the report has
 * stayed absent for kJobClaimStale in total. Either signal stops the timer, so each fires at most
 * once.
 */
#include "jobs/jobwatcher.h"

#include "base/jobclaim.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvo {

namespace {

constexpr int kInterval = 250; // ms

} // namespace

bool JobHasEnded(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ended = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return ended;
}

JobWatcher::JobWatcher(QString reportPath, QObject* parent)
    : QObject(parent), reportPath_(std::move(reportPath)) {
    connect(&timer_, &QTimer::timeout, this, &JobWatcher::check);
    timer_.start(kInterval);
}

void JobWatcher::check() {
    if (JobHasEnded(reportPath_)) {
        timer_.stop();
        emit finished(reportPath_);
        return;
    }
    // A report that exists but is still locked is waited for without limit; only time without a
    // report counts toward giving up.
    if (QFile::exists(reportPath_))
        return;
    waited_ += kInterval;
    if (waited_ >= int(std::chrono::milliseconds(kJobClaimStale).count())) {
        timer_.stop();
        emit abandoned(reportPath_);
    }
}

} // namespace orvo
