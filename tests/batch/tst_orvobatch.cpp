// SPDX-License-Identifier: GPL-3.0-or-later
// orvo-batch end to end: real script files, a stand-in tool in a folder on PATH that records
// its arguments and current folder, and a pseudo-terminal for what needs a person at the keys.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The interpreter under test is read from the folder named by ORVO_BIN_DIR; initTestCase checks
// that it is executable before any test runs.
QString Interpreter() {
    return qEnvironmentVariable("ORVO_BIN_DIR") + "/orvo-batch";
}

// A failed QVERIFY returns only from this helper, so the calling test is marked failed but goes
// on. The owner execute bit is what lets the shell scripts written here be started through their
// #! line.
void WriteFile(const QString& path, const QByteArray& text, bool executable = false) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(text);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

// status stays -1, with out and err left empty, when RunScript gives up on a run that did not
// finish within 30 seconds.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// orvo-batch on a pseudo-terminal of 5 rows by 80 columns, as in a terminal window: the test
// plays the person at the keys.
class TerminalSession {
public:
    // A child still blocked on the terminal (in pause, or at the closing prompt) is killed and
    // reaped before the master side is closed.
    ~TerminalSession() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
        if (master_ >= 0)
            close(master_);
    }

    // False when the system has no pseudo-terminals to give.
    bool Open() {
        // O_NOCTTY keeps the test process from taking this terminal as its own; grantpt and
        // unlockpt must succeed before the child can open the slave side.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        return master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0;
    }

    bool Start(const QString& script, const QProcessEnvironment& environment) {
        // Five rows by 80 columns: morePagesOnTerminal counts its pages on these five rows.
        const winsize size{5, 80, 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
        // ptsname hands back a buffer it reuses, so the name is copied into a QByteArray that the
        // lambda captures by value.
        const QByteArray terminal = ptsname(master_);
        // The terminal becomes the child's controlling terminal and all three of its streams.
        process_.setChildProcessModifier([terminal] {
            // The modifier runs in the child between fork and exec. setsid leaves it with no
            // controlling terminal, so TIOCSCTTY can take the slave; a Ctrl-C typed on the master
            // then reaches only the process group in the foreground.
            setsid();
            const int fd = open(terminal.constData(), O_RDWR);
            ioctl(fd, TIOCSCTTY, 0);
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
        });
        process_.setProcessEnvironment(environment);
        // The script is the only argument, and no working folder is set, so the job starts in the
        // test's own current folder.
        process_.start(Interpreter(), {script});
        return process_.waitForStarted();
    }

    // Reads what the terminal shows until text appears; false when it does not come.
    bool WaitFor(const QByteArray& text) {
        // At most 300 polls of 100 ms each, about 30 seconds in all. shown keeps everything read
        // by earlier calls, so text that has already appeared matches at once.
        for (int waited = 0; !shown.contains(text) && waited < 300; ++waited) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = read(master_, buffer, sizeof buffer);
                // A failed or empty read, as after the child has closed its end, ends the wait
                // early.
                if (n <= 0)
                    break;
                shown.append(buffer, n);
            }
        }
        return shown.contains(text);
    }

    // Bytes written to the master reach the program as keystrokes through the terminal's line
    // discipline; "\x03" becomes an interrupt there, and "\r" is Enter.
    void Type(const QByteArray& keys) {
        QCOMPARE(write(master_, keys.data(), keys.size()), keys.size());
    }

    int Finish() {
        // -1 means the program did not end within 30 seconds.
        if (!process_.waitForFinished(30000))
            return -1;
        return process_.exitCode();
    }

    // All output seen so far, echoes included, carriage returns and all; the tests inspect it
    // directly.
    QByteArray shown;

private:
    QProcess process_;
    // -1 until Open succeeds; the destructor closes it only when it is valid.
    int master_ = -1;
};

} // namespace

// Every slot shares the one scratch folder root_, which initTestCase fills once. RunScript clears
// the log before each run, so each row sees only its own calls.
class TestOrvoBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void scripts_data();
    void scripts();
    void toolFoundOnlyByItsOwnName();
    void pauseAndCloseOnTerminal();
    void morePagesOnTerminal();
    void interruptEndsOnlyTheProgram();

private:
    // Each "ROOT" in the text becomes the scratch path, so "cd \"ROOT/music\"" turns into a cd
    // into the real music folder. Expected logs and output are passed through Place as well.
    QString Place(QString text) const { return text.replace("ROOT", root_.path()); }
    // Only ROOT/bin and the system folders are searched, so the scripts in ROOT/work can run only
    // when a script names them by path.
    QProcessEnvironment Environment(const QString& searchPath = "ROOT/bin:/usr/bin:/bin") const;
    Run RunScript(const QByteArray& script, const QProcessEnvironment& environment);
    Run RunScript(const QByteArray& script) { return RunScript(script, Environment()); }
    // An empty list means the log file is absent: no tool has run since RunScript removed it.
    QStringList Log() const;

    QTemporaryDir root_;
};

// root/bin is the search path: orvo records a run, fail exits with 3, lines prints ten lines.
// root/work is where scripts start; its own orvo and cwdonly must never run.
void TestOrvoBatch::initTestCase() {
    QVERIFY(QFileInfo(Interpreter()).isExecutable());
    // "100% Hits" carries a percent sign for the doubled-percent row.
    for (const char* folder : {"bin", "work", "tmp", "music/Lists", "music/100% Hits"})
        QVERIFY(QDir(root_.path()).mkpath(folder));
    const QByteArray log = QFile::encodeName(root_.filePath("log"));
    // The tool logs "run <folder>" and then one "arg <value>" line per argument. The log therefore
    // shows both the starting folder and exactly how the line was split into arguments.
    WriteFile(root_.filePath("bin/orvo"),
              "#!/bin/sh\necho \"run $(pwd)\" >> '" + log +
                  "'\nfor a in \"$@\"; do echo \"arg $a\" >> '" + log +
                  "'; done\necho 'the tool speaks'\n",
              true);
    WriteFile(root_.filePath("bin/fail"), "#!/bin/sh\nexit 3\n", true);
    // sleeper prints "sleeping" first, so the terminal test knows it is running; exec replaces the
    // shell with sleep.
    WriteFile(root_.filePath("bin/sleeper"), "#!/bin/sh\necho sleeping\nexec sleep 60\n", true);
    WriteFile(root_.filePath("bin/lines"),
              "#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8 9 10; do echo \"line $i\"; done\n", true);
    // These decoys log "EVIL <folder>", so any EVIL line shows that a script in the current folder
    // was run.
    for (const char* name : {"work/orvo", "work/cwdonly"})
        WriteFile(root_.filePath(name), "#!/bin/sh\necho \"EVIL $(pwd)\" >> '" + log + "'\n", true);
}

QProcessEnvironment TestOrvoBatch::Environment(const QString& searchPath) const {
    // The system environment is copied at call time, so variables set with qputenv beforehand,
    // such as ORVO_TEST_VALUE, reach the job; only PATH is replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", Place(searchPath));
    return environment;
}

QStringList TestOrvoBatch::Log() const {
    QFile file(root_.filePath("log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Standard input is a pipe, so there is no terminal: pause and the end go on at once.
Run TestOrvoBatch::RunScript(const QByteArray& script, const QProcessEnvironment& environment) {
    // Removing the log keeps an earlier row's entries out of this run's log.
    QFile::remove(root_.filePath("log"));
    // Every run rewrites the same script file, which is why %0 expands to ROOT/tmp/Go.bat.
    const QString path = root_.filePath("tmp/Go.bat");
    WriteFile(path, script);
    QProcess process;
    process.setProcessEnvironment(environment);
    // ROOT/work is the folder the expected "run ROOT/work" lines name.
    process.setWorkingDirectory(root_.filePath("work"));
    process.start(Interpreter(), {path});
    // Closing standard input gives the job end-of-file at once, so nothing in it waits on a key.
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        return run;
    }
    // The exit code is read without checking how the process ended.
    run.status = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

void TestOrvoBatch::scripts_data() {
    QTest::addColumn<QByteArray>("script"); // ROOT stands for the fixture's folder
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");
    const QString unknown = "'%1' is not recognized as an internal or external command,\n"
                            "operable program or batch file.\n";
    // The tool sees each @ argument with its quotes gone and the @ kept.
    const QStringList toolCall{"arg @/tmp/Filelist.txt", "arg @/tmp/Options.txt"};

    QTest::newRow("files job with pause")
        << QByteArray("@echo off\r\norvo @\"/tmp/Filelist.txt\" @\"/tmp/Options.txt\"\r\npause\r\n")
        << QStringList{"run ROOT/work"} + toolCall
        << "the tool speaks\nPress any key to continue . . . \n"
        << "" << 0;
    // The second line is the first two characters of the scratch path ("/t" for "/tmp/x"); err
    // stays empty, so the job must pass over it without complaint.
    QTest::newRow("playlist job") << QByteArray("@echo off\r\n") +
                                         QFile::encodeName(root_.path().left(2)) +
                                         "\r\ncd \"ROOT/music/Lists\"\r\n"
                                         "orvo @\"/tmp/Filelist.txt\" @\"/tmp/Options.txt\"\r\n"
                                  << QStringList{"run ROOT/music/Lists"} + toolCall
                                  << "the tool speaks\n"
                                  << "" << 0;
    // In the script "%%" stands for one "%", so the log names the real folder "100% Hits"; the
    // "/m" line must not produce an error either.
    QTest::newRow("doubled percent in the folder")
        << QByteArray("@echo off\r\n/m\r\ncd \"ROOT/music/100%% Hits\"\r\norvo x\r\n")
        << QStringList{"run ROOT/music/100% Hits", "arg x"} << "the tool speaks\n"
        << "" << 0;
    // With no terminal, more passes the tool's output straight through; "Orvo.exe" still reaches
    // bin/orvo.
    QTest::newRow("help script, more passes through")
        << QByteArray("@echo off\r\nOrvo.exe --help | more\r\n")
        << QStringList{"run ROOT/work", "arg --help"} << "the tool speaks\n"
        << "" << 0;
    QTest::newRow("LF line ends") << QByteArray("@echo off\ncd \"ROOT/music/Lists\"\norvo a\n")
                                  << QStringList{"run ROOT/music/Lists", "arg a"}
                                  << "the tool speaks\n"
                                  << "" << 0;
    QTest::newRow("exe in capitals")
        << QByteArray("@echo off\r\nORVO.EXE \"a b\"\r\n")
        << QStringList{"run ROOT/work", "arg a b"} << "the tool speaks\n"
        << "" << 0;
    QTest::newRow("current folder not searched")
        << QByteArray("@echo off\r\ncwdonly\r\n") << QStringList{} << "" << unknown.arg("cwdonly")
        << 1;
    // A word that contains a path runs from the current folder, unlike the bare name in the row
    // above.
    QTest::newRow("path word runs from the current folder")
        << QByteArray("@echo off\r\n./cwdonly\r\n") << QStringList{"EVIL ROOT/work"} << ""
        << "" << 0;
    // The failed line only writes its message; the job's status comes from the last command, orvo
    // b, which exits 0.
    QTest::newRow("unknown command, the script goes on")
        << QByteArray("@echo off\r\nnosuch a\r\norvo b\r\n")
        << QStringList{"run ROOT/work", "arg b"} << "the tool speaks\n"
        << unknown.arg("nosuch") << 0;
    // The failed cd ends the whole job: neither orvo nor pause runs, and the status is 1.
    QTest::newRow("missing folder stops the job before the tool runs")
        << QByteArray("@echo off\r\ncd \"ROOT/nope\"\r\norvo b\r\npause\r\n") << QStringList{} << ""
        << "The system cannot find the path specified.\n"
           "The job stops here, since it cannot change into \"ROOT/nope\"; nothing runs in the "
           "wrong folder.\n"
        << 1;
    // orvo exits 0 and then fail exits 3, so the job ends with 3, the status of its last program.
    QTest::newRow("status of a program") << QByteArray("@echo off\r\norvo\r\nfail\r\n")
                                         << QStringList{"run ROOT/work"} << "the tool speaks\n"
                                         << "" << 3;
    // pause, running after fail, sets the status back to 0.
    QTest::newRow("status of a built-in after a failure")
        << QByteArray("@echo off\r\nfail\r\npause\r\n") << QStringList{}
        << "Press any key to continue . . . \n"
        << "" << 0;
    QTest::newRow("redirection skipped")
        << QByteArray("@echo off\r\norvo a > ROOT/tmp/out.txt\r\norvo b < x\r\n") << QStringList{}
        << ""
        << "The operator '>' is not supported; only a pipe into more is. The line was skipped.\n"
           "The operator '<' is not supported; only a pipe into more is. The line was skipped.\n"
        << 1;
    // The "|" inside quotes is part of an argument, not an operator, so only the third line runs.
    QTest::newRow("chaining and other pipes skipped")
        << QByteArray("@echo off\r\norvo a & orvo b\r\norvo a | sort\r\norvo \"a|b\"\r\n")
        << QStringList{"run ROOT/work", "arg a|b"} << "the tool speaks\n"
        << "The operator '&' is not supported; only a pipe into more is. The line was skipped.\n"
           "The operator '|' is not supported; only a pipe into more is. The line was skipped.\n"
        << 0;
    // With echo on, each command shows after an empty line and the prompt "folder>". The @ line is
    // not shown, and "%%done%%" is printed as "%done%".
    QTest::newRow("echo on shows each line behind the prompt")
        << QByteArray("cd \"ROOT/music\"\r\n@orvo a\r\necho %%done%%\r\n")
        << QStringList{"run ROOT/music", "arg a"}
        << "\nROOT/work>cd \"ROOT/music\"\nthe tool speaks\n\nROOT/music>echo %done%\n%done%\n"
        << "" << 0;
    // "echo off" is itself shown, because it takes effect only after it has been echoed. The unset
    // variable expands to nothing, and %0 is the script's path.
    QTest::newRow("echo off and variables")
        << QByteArray("echo off\r\necho [%ORVO_TEST_VALUE%] [%ORVO_UNSET%] %0\r\n") << QStringList{}
        << "\nROOT/work>echo off\n[a b] [] ROOT/tmp/Go.bat\n"
        << "" << 0;
}

void TestOrvoBatch::scripts() {
    QFETCH(QByteArray, script);
    QFETCH(QStringList, log);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, status);
    // This must be set before RunScript, because Environment copies the system environment at the
    // moment it is called.
    qputenv("ORVO_TEST_VALUE", "a b");
    const Run run = RunScript(Place(QString::fromLocal8Bit(script)).toLocal8Bit());
    QCOMPARE(run.err, Place(err));
    QCOMPARE(run.out, Place(out));
    QStringList expectedLog;
    for (const QString& line : log)
        expectedLog << Place(line);
    QCOMPARE(Log(), expectedLog);
    QCOMPARE(run.status, status);
    // No row may ever create the redirection target.
    QVERIFY(!QFile::exists(root_.filePath("tmp/out.txt")));
}

// Where orvo is missing, programs merely spelt like it are never handed the job's files, whatever
// spelling the script uses; the job says what is missing.
void TestOrvoBatch::toolFoundOnlyByItsOwnName() {
    // The decoys are on PATH, but the real tool is not, since bin is left out of the search path.
    const QByteArray log = QFile::encodeName(root_.filePath("log"));
    QVERIFY(QDir(root_.path()).mkpath("alike"));
    for (const char* name : {"alike/ORVO", "alike/Orvo.exe", "alike/orvo.EXE"})
        WriteFile(root_.filePath(name), "#!/bin/sh\necho \"EVIL $0\" >> '" + log + "'\n", true);
    const QString missing =
        "The job cannot run: the tool orvo was not found beside the front end.\n";
    const Run run =
        RunScript("@echo off\r\norvo @\"/tmp/Options.txt\"\r\nOrvo.exe --help | more\r\n"
                  "ORVO x\r\n",
                  Environment("ROOT/alike:/usr/bin:/bin"));
    // One message per line of the script, three lines in all: none of the spellings reaches a
    // decoy.
    QCOMPARE(run.err, missing + missing + missing);
    QCOMPARE(Log(), QStringList{});
    QCOMPARE(run.status, 1);
}

// A key without Enter ends pause and is not echoed; the terminal is back in its normal mode
// for the next program; the window waits for Enter before it closes.
void TestOrvoBatch::pauseAndCloseOnTerminal() {
    // stty -a prints the terminal's settings after pause returns; its output contains "speed".
    WriteFile(root_.filePath("tmp/Pause.bat"), "@echo off\r\npause\r\nstty -a\r\n");
    TerminalSession session;
    if (!session.Open())
        QSKIP("no pseudo-terminal on this system");
    QVERIFY(session.Start(root_.filePath("tmp/Pause.bat"), Environment()));
    QVERIFY(session.WaitFor("Press any key to continue . . . "));
    // A short wait lets any output that should not be there yet appear before the check below.
    QTest::qWait(100);
    QVERIFY(!session.shown.contains("speed")); // still waiting for the key
    session.Type("x");
    QVERIFY(session.WaitFor("Press Enter to close this window . . . "));
    // The prompt is followed directly by the line end, so the "x" was not echoed.
    QVERIFY(session.shown.contains("Press any key to continue . . . \r\n"));
    const QString settings = QString::fromLocal8Bit(session.shown);
    // The whole-word match rejects "-icanon" and "-echo", the forms stty uses when these modes are
    // switched off.
    QVERIFY(settings.contains(QRegularExpression("(^|\\s)icanon(\\s|$)")));
    QVERIFY(settings.contains(QRegularExpression("(^|\\s)echo(\\s|$)")));
    // Enter answers the closing prompt, and the interpreter then ends with 0.
    session.Type("\r");
    QCOMPARE(session.Finish(), 0);
}

// Four lines and the prompt fill the five rows; Enter adds one line, another key a page, q
// stops and the rest of the output is dropped.
void TestOrvoBatch::morePagesOnTerminal() {
    WriteFile(root_.filePath("tmp/More.bat"), "@echo off\r\nlines | more\r\n");
    TerminalSession session;
    if (!session.Open())
        QSKIP("no pseudo-terminal on this system");
    QVERIFY(session.Start(root_.filePath("tmp/More.bat"), Environment()));
    QVERIFY(session.WaitFor("line 4\r\n-- More --"));
    QVERIFY(!session.shown.contains("line 5"));
    session.Type("\r");
    QVERIFY(session.WaitFor("line 5\r\n-- More --"));
    QVERIFY(!session.shown.contains("line 6"));
    session.Type(" ");
    // A space shows a page of four lines, 6 to 9, since the prompt keeps the fifth row.
    QVERIFY(session.WaitFor("line 9\r\n-- More --"));
    session.Type("q");
    QVERIFY(session.WaitFor("Press Enter to close this window . . . "));
    QVERIFY(!session.shown.contains("line 10"));
    session.Type("\r");
    QCOMPARE(session.Finish(), 0);
}

// Ctrl-C stops the running program; the script goes on and the window stays open.
void TestOrvoBatch::interruptEndsOnlyTheProgram() {
    WriteFile(root_.filePath("tmp/Stop.bat"), "@echo off\r\nsleeper\r\necho after\r\n");
    TerminalSession session;
    if (!session.Open())
        QSKIP("no pseudo-terminal on this system");
    QVERIFY(session.Start(root_.filePath("tmp/Stop.bat"), Environment()));
    QVERIFY(session.WaitFor("sleeping\r\n"));
    // 0x03 is Ctrl-C; the terminal turns it into an interrupt for the foreground program.
    session.Type("\x03");
    QVERIFY(session.WaitFor("after\r\n"));
    QVERIFY(session.WaitFor("Press Enter to close this window . . . "));
    session.Type("\r");
    QCOMPARE(session.Finish(), 0);
}

// The tests need no GUI, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestOrvoBatch)
#include "tst_orvobatch.moc"
