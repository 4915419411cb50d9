// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs that are not regular files: a FIFO, a socket or a link put where a file was listed is
// refused by name and never waited on, in every mode; and an interrupt ends a run at once while
// it reads.
#include <QTest>

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/tool/toolfixture.h"
#include "tool/base/fd.h"

using namespace orvotest;

namespace {

// What takes the place of a file.
enum class Swap { Fifo, Socket, LinkToFifo };

void Replace(const std::string& path, Swap swap, const std::string& fifoElsewhere) {
    ::unlink(path.c_str());
    switch (swap) {
    case Swap::Fifo:
        QVERIFY(::mkfifo(path.c_str(), 0644) == 0);
        break;
    case Swap::Socket: {
        const orvo::Fd s(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        QVERIFY(path.size() < sizeof addr.sun_path);
        std::copy(path.begin(), path.end(), addr.sun_path);
        QVERIFY(::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        break;
    }
    case Swap::LinkToFifo:
        QVERIFY(::mkfifo(fifoElsewhere.c_str(), 0644) == 0);
        QVERIFY(::symlink(fifoElsewhere.c_str(), path.c_str()) == 0);
        break;
    }
}

// Runs orvo in this process with `swap` done once the files are listed, as another program
// could do it between the listing and the reading.
RunResult RunWithSwap(const QStringList& args, std::function<void()> swap) {
    TestPolicy().listed = [&swap](const std::vector<std::string>&) { swap(); };
    RunResult r = Run(args);
    TestPolicy().listed = nullptr;
    return r;
}

} // namespace

class TestNonRegularInputs : public QObject {
    Q_OBJECT

private slots:
    void refusedInEveryMode_data();
    void refusedInEveryMode();
    void namedFifoIsRefusedWhenListed();
    void interruptEndsARunThatReads();
};

void TestNonRegularInputs::refusedInEveryMode_data() {
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<int>("swap");
    const QList<QPair<const char*, QStringList>> modes = {
        {"show", {}},
        {"tag in memory", {"--artist", "X"}},
        {"tag through pieces", {"--artist", "X", "PIECES"}},
        {"remove", {"--remove"}},
        {"rename", {"--rentag", "--scheme", "T"}},
        {"playlist", {"--playlist"}},
    };
    for (const auto& [name, args] : modes) {
        QTest::addRow("%s, FIFO", name) << args << int(Swap::Fifo);
        QTest::addRow("%s, socket", name) << args << int(Swap::Socket);
        QTest::addRow("%s, link to a FIFO", name) << args << int(Swap::LinkToFifo);
    }
}

// The first file is an ordinary one, so that a run that writes has staged it before it meets
// the second; the second is swapped after the listing.
void TestNonRegularInputs::refusedInEveryMode() {
    QFETCH(QStringList, mode);
    QFETCH(int, swap);
    Scratch s;
    const QString good = s.add("mp3", "a.mp3");
    const QString swapped = s.add("mp3", "b.mp3");
    const bool pieces = mode.removeAll("PIECES") > 0;
    SetInMemoryLimit(pieces ? 0 : 1LL << 20);
    const RunResult r = RunWithSwap(mode << good << swapped, [&] {
        Replace(swapped.toStdString(), Swap(swap), s.path("elsewhere").toStdString());
    });
    SetInMemoryLimit(1LL << 20);
    QCOMPARE(r.status, 1);
    QVERIFY2(QString::fromStdString(r.err).contains(Shown(swapped) + ": not a regular file"),
             r.err.c_str());
    struct stat st;
    QVERIFY(::lstat(swapped.toLocal8Bit().constData(), &st) == 0);
    QVERIFY(!S_ISREG(st.st_mode)); // neither replaced nor renamed
}

void TestNonRegularInputs::namedFifoIsRefusedWhenListed() {
    Scratch s;
    QVERIFY(::mkfifo(s.path("f.mp3").toLocal8Bit().constData(), 0644) == 0);
    const RunResult named = Run({"--artist", "X", s.path("f.mp3")});
    QCOMPARE(named.status, 1);
    QVERIFY2(
        QString::fromStdString(named.err).contains(Shown(s.path("f.mp3")) + ": not a regular file"),
        named.err.c_str());
    // In a folder a FIFO is not a file to work on at all.
    s.add("mp3", "a.mp3");
    const RunResult folder = Run({"--recursive", "--artist", "X", s.path()});
    QCOMPARE(folder.status, 0);
    QVERIFY2(folder.out.find("1 changed") != std::string::npos, folder.out.c_str());
}

// Swapped in while orvo reads the files before it (seen by their first open), a FIFO once kept
// orvo waiting for a writer with every interrupt held back. The run must end, by itself or by
// the interrupt: waitForFinished returns false only for one that hangs.
void TestNonRegularInputs::interruptEndsARunThatReads() {
    Scratch s;
    QStringList args{"--artist", "X"};
    for (int i = 0; i < 200; ++i)
        args << s.add("mp3", QString("%1.mp3").arg(i, 3, 10, QChar('0')));
    const QString last = s.add("mp3", "zzz.mp3");
    args << last;
    const orvo::Fd watch(::inotify_init1(IN_CLOEXEC));
    QVERIFY(watch &&
            ::inotify_add_watch(watch.get(), args[2].toLocal8Bit().constData(), IN_OPEN) >= 0);
    QProcess p;
    p.start(OrvoProgram(), args);
    QVERIFY(p.waitForStarted());
    char event[sizeof(inotify_event) + 256];
    QVERIFY(::read(watch.get(), event, sizeof event) > 0); // the first file is being read
    Replace(last.toStdString(), Swap::Fifo, {});
    const pid_t pid = pid_t(p.processId());
    QVERIFY(pid > 0);
    ::kill(pid, SIGINT);
    const bool finished = p.waitForFinished(60000);
    if (!finished) {
        ::kill(pid, SIGKILL);
        p.waitForFinished();
    }
    QVERIFY2(finished, "orvo hung on a FIFO with the interrupt held back");
    QVERIFY(p.exitStatus() == QProcess::CrashExit || p.exitCode() == 1);
}

QObject* MakeNonRegularInputTest() {
    return new TestNonRegularInputs;
}

#include "tst_nonregular.moc"
