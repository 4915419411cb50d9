// Crash safety: a killed writer and a full disk leave every file whole.
#include <QTest>

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/tool/toolfixture.h"

using namespace orvotest;

namespace {

// A folder of copies of the untagged MP3 fixture and a file list naming them.
struct Library {
    Scratch scratch;
    QStringList files;
    QByteArray original = ReadAll(FixturePath("tone.mp3"));

    explicit Library(int count) {
        QByteArray list;
        for (int i = 0; i < count; ++i) {
            files << scratch.add("mp3", QString("music/%1.mp3").arg(i, 4, 10, QChar('0')));
            list += "\"" + files.last().toUtf8() + "\"\r\n";
        }
        scratch.write("Filelist.txt", list + "\r\n");
    }
    QStringList args(const QString& artist) const {
        return {"@" + scratch.path("Filelist.txt"), "--artist", artist};
    }
    // Each file is the old one, or the new one: a whole tag in front of the old bytes.
    int countNew(const QString& artist) const {
        int changed = 0;
        for (const QString& f : files) {
            const QByteArray bytes = ReadAll(f);
            if (bytes == original)
                continue;
            if (!bytes.endsWith(original) || TagField(f, "ARTIST") != artist)
                return -1;
            ++changed;
        }
        return changed;
    }
    QStringList leftovers() const {
        return QDir(scratch.path("music")).entryList({".*.orvo-*"}, QDir::Files | QDir::Hidden);
    }
};

QProcess* Start(const QStringList& args, std::function<void()> inChild = {}) {
    auto* p = new QProcess;
    if (inChild)
        p->setChildProcessModifier(inChild);
    p->start(OrvoProgram(), args);
    p->waitForStarted();
    return p;
}

} // namespace

class TestSafety : public QObject {
    Q_OBJECT

private slots:
    void killedWriterLeavesOldOrNew();
    void fullDiskLeavesOriginals();
    void killedInTheMiddleOfAWrite();
    void interruptWaitsForTheBatch();
};

void TestSafety::killedWriterLeavesOldOrNew() {
    Library lib(1500);
    const QString artist = QString("A long artist name to make every tag grow ").repeated(8);
    std::unique_ptr<QProcess> p(Start(lib.args(artist)));
    // Kill as soon as the first batch is on disk, while later ones are being written.
    QElapsedTimer timer;
    timer.start();
    while (ReadAll(lib.files.first()) == lib.original && timer.elapsed() < 20000)
        QThread::usleep(200);
    ::kill(p->processId(), SIGKILL);
    p->waitForFinished();
    QCOMPARE(p->exitStatus(), QProcess::CrashExit);
    const int changed = lib.countNew(artist);
    QVERIFY2(changed > 0 && changed < lib.files.size(), qPrintable(QString::number(changed)));
    QVERIFY(lib.leftovers().size() <= 256);
    // A second run finishes the job and removes the copies the killed one left.
    QCOMPARE(Run(lib.args(artist)).status, 0);
    QCOMPARE(lib.countNew(artist), lib.files.size());
    QVERIFY(lib.leftovers().isEmpty());
}

void TestSafety::fullDiskLeavesOriginals() {
    Library lib(3);
    // Files may not grow past their size: the new, larger file cannot be written.
    const rlim_t limit = rlim_t(lib.original.size());
    std::unique_ptr<QProcess> p(Start(lib.args("Someone"), [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit rl = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
    }));
    QVERIFY(p->waitForFinished());
    QCOMPARE(p->exitCode(), 1);
    const QString err = QString::fromUtf8(p->readAllStandardError());
    QCOMPARE(err.count("cannot write the new file: File too large"), 3);
    QCOMPARE(lib.countNew("Someone"), 0);
    QVERIFY(lib.leftovers().isEmpty());
}

void TestSafety::killedInTheMiddleOfAWrite() {
    Library lib(3);
    const rlim_t limit = rlim_t(lib.original.size());
    // The file size limit kills the writer in the middle of writing its first new file.
    std::unique_ptr<QProcess> p(Start(lib.args("Someone"), [limit] {
        const struct rlimit rl = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
    }));
    QVERIFY(p->waitForFinished());
    QCOMPARE(p->exitStatus(), QProcess::CrashExit);
    QCOMPARE(lib.countNew("Someone"), 0);
}

void TestSafety::interruptWaitsForTheBatch() {
    Library lib(400);
    std::unique_ptr<QProcess> p(Start(lib.args("Someone")));
    QElapsedTimer timer;
    timer.start();
    while (ReadAll(lib.files.first()) == lib.original && timer.elapsed() < 20000)
        QThread::usleep(200);
    ::kill(p->processId(), SIGTERM);
    p->waitForFinished();
    QVERIFY(lib.countNew("Someone") > 0);
    QVERIFY(lib.leftovers().isEmpty()); // the batch under way finished before the signal acted
}

QObject* MakeSafetyTest() {
    return new TestSafety;
}

#include "tst_safety.moc"
