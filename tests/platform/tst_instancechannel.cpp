// SPDX-License-Identifier: GPL-3.0-or-later
// The channel between a later start and the running window: in one process (the later start on
// a thread of its own, as it would block the window's event loop) and as real programs.

#include "platform/instancechannel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <future>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvo;

namespace {

constexpr uid_t kNobody = 65534;

// What a later start's Claim gives, run on a thread of its own.
struct LaterStart {
    InstanceChannel::Outcome outcome;
    QString error;
};

std::future<LaterStart> StartLater(const QString& socket, const QStringList& paths) {
    return std::async(std::launch::async, [socket, paths] {
        InstanceChannel channel(socket);
        LaterStart start;
        start.outcome = channel.Claim(paths, &start.error);
        return start;
    });
}

// A socket file that nobody listens on any more, as a window that crashed leaves it.
bool LeaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class TestInstanceChannel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { root_.reset(); }
    void handsPathsToTheRunningWindow_data();
    void handsPathsToTheRunningWindow();
    void pathsThatCameBeforeTheWindowWait();
    void staleSocketIsTakenOver();
    void refusedSockets_data();
    void refusedSockets();
    void socketFolderIsPrivatePerDisplay();
    void secondProgramHandsOverAndEnds();

private:
    QString Path(const QString& name) const { return root_->filePath(name); }
    std::unique_ptr<QTemporaryDir> root_;
};

void TestInstanceChannel::init() {
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    QVERIFY(QFile::setPermissions(root_->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestInstanceChannel::handsPathsToTheRunningWindow_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("none: the window is only raised") << QStringList{};
    QTest::newRow("names as a file manager passes them")
        << QStringList{"/music/01 - Bänd - Sécond.ogg", "/music/Album", "/music/a \"b\".mp3"};
    QTest::newRow("line breaks and separators inside names")
        << QStringList{"/m/two\nlines.mp3", "/m/tab\tand;semi.mp3", "/m/-dash.mp3"};
}

void TestInstanceChannel::handsPathsToTheRunningWindow() {
    QFETCH(QStringList, paths);
    const QString socket = Path("window.socket");
    InstanceChannel window(socket);
    QString error;
    QCOMPARE(window.Claim({"/first.mp3"}, &error), InstanceChannel::Outcome::Listening);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QList<QStringList> received;
    window.SetReceiver([&received](const QStringList& handed) { received.append(handed); });

    std::future<LaterStart> later = StartLater(socket, paths);
    QTRY_VERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    const LaterStart start = later.get();
    QCOMPARE(start.outcome, InstanceChannel::Outcome::HandedOver);
    QCOMPARE(received, QList<QStringList>{paths});
}

// Handed over while the window was still loading: nothing is lost, and the order stays.
void TestInstanceChannel::pathsThatCameBeforeTheWindowWait() {
    const QString socket = Path("window.socket");
    InstanceChannel window(socket);
    QString error;
    QCOMPARE(window.Claim({}, &error), InstanceChannel::Outcome::Listening);
    for (const char* path : {"/a.mp3", "/b.mp3"}) {
        std::future<LaterStart> later = StartLater(socket, {QString::fromLatin1(path)});
        QTRY_VERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(later.get().outcome, InstanceChannel::Outcome::HandedOver);
    }
    QList<QStringList> received;
    window.SetReceiver([&received](const QStringList& handed) { received.append(handed); });
    QCOMPARE(received, (QList<QStringList>{{"/a.mp3"}, {"/b.mp3"}}));
}

void TestInstanceChannel::staleSocketIsTakenOver() {
    const QString socket = Path("window.socket");
    QVERIFY(LeaveStaleSocket(socket));
    InstanceChannel window(socket);
    QString error;
    QCOMPARE(window.Claim({}, &error), InstanceChannel::Outcome::Listening);
    std::future<LaterStart> later = StartLater(socket, {"/c.mp3"});
    QTRY_VERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QCOMPARE(later.get().outcome, InstanceChannel::Outcome::HandedOver);
}

void TestInstanceChannel::refusedSockets_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a plain file") << "file"
                                  << "not a socket";
    QTest::newRow("a link to a socket") << "link"
                                        << "not a socket";
    // Only root can give a socket to another user: the row is there where the tests run as
    // root, as in CI.
    if (::geteuid() == 0)
        QTest::newRow("another user's socket") << "foreign"
                                               << "another user";
    QTest::newRow("a folder others can write") << "open folder"
                                               << "other users could change";
}

// Neither used nor removed, and the refusal names the file and the reason; the start opens a
// window of its own.
void TestInstanceChannel::refusedSockets() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString socket = Path("window.socket");
    if (kind == "file") {
        QFile file(socket);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("keep") == 4);
    } else if (kind == "link") {
        QVERIFY(LeaveStaleSocket(Path("real.socket")));
        QVERIFY(QFile::link(Path("real.socket"), socket));
    } else if (kind == "foreign") {
        QVERIFY(LeaveStaleSocket(socket));
        QCOMPARE(::lchown(QFile::encodeName(socket).constData(), kNobody, kNobody), 0);
    } else {
        QVERIFY(LeaveStaleSocket(socket));
        QCOMPARE(::chmod(QFile::encodeName(root_->path()).constData(), 0777), 0);
    }
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(socket).constData(), &before), 0);

    InstanceChannel window(socket);
    QString error;
    QCOMPARE(window.Claim({"/a.mp3"}, &error), InstanceChannel::Outcome::Alone);
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(kind == "open folder" ? root_->path() : socket), qPrintable(error));
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(socket).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    if (kind == "file") {
        QFile file(socket);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
    }
}

// $XDG_RUNTIME_DIR when it is the user's alone, one socket per display; a runtime folder that
// others can write is passed over for the private folder of the job files.
void TestInstanceChannel::socketFolderIsPrivatePerDisplay() {
    const QByteArray saved[] = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("DISPLAY"),
                                qgetenv("WAYLAND_DISPLAY"), qgetenv("TMPDIR")};
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root_->path()));
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":0");
    const QString first = InstanceSocketPath();
    qputenv("DISPLAY", "host/x:10.0");
    const QString second = InstanceSocketPath();
    QVERIFY(QDir(root_->path()).mkdir("open"));
    QCOMPARE(::chmod(QFile::encodeName(Path("open")).constData(), 0777), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Path("open")));
    QVERIFY(QDir(root_->path()).mkdir("tmp"));
    qputenv("TMPDIR", QFile::encodeName(Path("tmp")));
    const QString fallback = InstanceSocketPath();
    qputenv("XDG_RUNTIME_DIR", saved[0]);
    qputenv("DISPLAY", saved[1]);
    qputenv("WAYLAND_DISPLAY", saved[2]);
    qputenv("TMPDIR", saved[3]);

    QCOMPARE(first, Path("orvo-frontend-_0.socket"));
    QCOMPARE(second, Path("orvo-frontend-host_x_10.0.socket"));
    QVERIFY2(fallback.startsWith(Path("tmp") + '/'), qPrintable(fallback));
    QVERIFY2(!fallback.startsWith(Path("open")), qPrintable(fallback));
}

// The real program: a second start with a file ends at once with status 0, leaving the first
// window open; --new-window opens a window of its own.
void TestInstanceChannel::secondProgramHandsOverAndEnds() {
    // A copy of its own, so that the settings it saves land in the scratch folder.
    QVERIFY(QDir(root_->path()).mkpath("program"));
    const QString program = Path("program/orvo-frontend");
    QVERIFY(QFile::copy(qEnvironmentVariable("ORVO_BIN_DIR") + "/orvo-frontend", program));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", root_->path());
    environment.insert("XDG_CONFIG_HOME", Path("config"));
    environment.insert("DISPLAY", ":77");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const auto start = [&](const QStringList& arguments) {
        auto* process = new QProcess(this);
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        return process;
    };
    QProcess* first = start({});
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("orvo-frontend-_77.socket")), 30000);

    QProcess* second = start({program});
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->readAllStandardError(), QByteArray());
    QCOMPARE(first->state(), QProcess::Running);

    QProcess* own = start({"--new-window"});
    QVERIFY(own->waitForStarted());
    QVERIFY(!own->waitForFinished(3000)); // still open, as the window of its own is
    for (QProcess* process : {own, first}) {
        process->terminate();
        QVERIFY(process->waitForFinished(30000));
    }
}

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
