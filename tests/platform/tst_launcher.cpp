// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/launcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

namespace {

void WriteFile(const QString& path, const QByteArray& text, bool executable = false) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(text);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Each case gets its own folders: prog (the program folder), path (the only folder on PATH),
// terms (terminals named by a path) and work (the current folder). A stand-in terminal records
// how it was started in ROOT/record and then creates ROOT/done.
class TestLauncher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startsTerminal_data();
    void startsTerminal();
    void noTerminal_data();
    void noTerminal();
    void missingInterpreter();
    void missingWorkingFolder();
    void runsJobScript();

private:
    QString Path(const QString& name) const { return root_->filePath(name); }
    void InstallTerminal(const QString& path);

    std::unique_ptr<QTemporaryDir> root_;
    QByteArray savedPath_;
    QByteArray savedTerminal_;
    bool hadTerminal_ = false;
    QString savedFolder_;
};

void TestLauncher::init() {
    root_ = std::make_unique<QTemporaryDir>();
    for (const char* folder : {"prog", "path", "terms", "work"})
        QVERIFY(QDir(root_->path()).mkpath(folder));
    WriteFile(Path("prog/orvo-batch"), "#!/bin/sh\n", true);
    savedPath_ = qgetenv("PATH");
    hadTerminal_ = qEnvironmentVariableIsSet("TERMINAL");
    savedTerminal_ = qgetenv("TERMINAL");
    qputenv("PATH", QFile::encodeName(Path("path")));
    qunsetenv("TERMINAL");
    savedFolder_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Path("work")));
}

void TestLauncher::cleanup() {
    QDir::setCurrent(savedFolder_);
    qputenv("PATH", savedPath_);
    if (hadTerminal_)
        qputenv("TERMINAL", savedTerminal_);
    else
        qunsetenv("TERMINAL");
    root_.reset();
}

// Only shell built-ins: the terminal runs with the test's narrow PATH.
void TestLauncher::InstallTerminal(const QString& path) {
    const QByteArray root = QFile::encodeName(root_->path());
    WriteFile(path,
              "#!/bin/sh\n{ echo \"$0\"; for a in \"$@\"; do echo \"arg $a\"; done;\n"
              "  echo \"cwd $(pwd)\"; echo \"path $PATH\"; } > '" +
                  root + "/record'\n: > '" + root + "/done'\n",
              true);
}

void TestLauncher::startsTerminal_data() {
    QTest::addColumn<QString>("terminalVariable"); // empty: unset; ROOT stands for the root
    QTest::addColumn<QStringList>("installed");    // ROOT-relative paths of stand-in terminals
    QTest::addColumn<QString>("expected");         // the one that must run
    QTest::addColumn<QStringList>("leadingArguments");
    QTest::addColumn<QString>("workingFolder"); // ROOT-relative; empty: none asked for
    QTest::addColumn<bool>("titled");           // whether -T TITLE goes before -e
    QTest::newRow("TERMINAL, a name with arguments")
        << "myterm  --hold\t-x" << QStringList{"path/myterm", "path/xterm"} << "path/myterm"
        << QStringList{"--hold", "-x"} << "" << false;
    QTest::newRow("TERMINAL, a path") << "ROOT/terms/myterm" << QStringList{"terms/myterm"}
                                      << "terms/myterm" << QStringList{} << "" << false;
    QTest::newRow("TERMINAL, xterm with arguments")
        << "xterm -fa Mono" << QStringList{"path/xterm"} << "path/xterm"
        << QStringList{"-fa", "Mono"} << "" << true;
    QTest::newRow("x-terminal-emulator before xterm")
        << "" << QStringList{"path/xterm", "path/x-terminal-emulator"} << "path/x-terminal-emulator"
        << QStringList{} << "" << false;
    QTest::newRow("x-terminal-emulator leading to uxterm")
        << "" << QStringList{"terms/uxterm", "path/x-terminal-emulator>terms/uxterm"}
        << "path/x-terminal-emulator" << QStringList{} << "" << true;
    QTest::newRow("next one when TERMINAL cannot start")
        << "ROOT/terms/broken" << QStringList{"path/x-terminal-emulator"}
        << "path/x-terminal-emulator" << QStringList{} << "" << false;
    QTest::newRow("xterm when TERMINAL is not found")
        << "nosuchterm" << QStringList{"path/xterm"} << "path/xterm" << QStringList{} << "" << true;
    QTest::newRow("in the folder asked for")
        << "" << QStringList{"path/xterm"} << "path/xterm" << QStringList{} << "music dir" << true;
}

void TestLauncher::startsTerminal() {
    QFETCH(QString, terminalVariable);
    QFETCH(QStringList, installed);
    QFETCH(QString, expected);
    QFETCH(QStringList, leadingArguments);
    QFETCH(QString, workingFolder);
    QFETCH(bool, titled);
    // "LINK>TARGET" installs a link to a terminal, as the alternatives system does.
    for (const QString& terminal : installed) {
        if (terminal.contains('>'))
            QVERIFY(QFile::link(Path(terminal.section('>', 1)), Path(terminal.section('>', 0, 0))));
        else
            InstallTerminal(Path(terminal));
    }
    if (!workingFolder.isEmpty())
        QVERIFY(QDir(root_->path()).mkpath(workingFolder));
    // Executable, but exec fails: its interpreter does not exist.
    WriteFile(Path("terms/broken"), "#!/nonexistent/sh\n", true);
    if (!terminalVariable.isEmpty())
        qputenv("TERMINAL", terminalVariable.replace("ROOT", root_->path()).toLocal8Bit());

    QString error;
    const QString script = Path("tmp dir/Go.bat");
    const QString title = "Orvo frontend: Tag job";
    const QString folder = workingFolder.isEmpty() ? QString() : Path(workingFolder);
    QVERIFY(TerminalLauncher(Path("prog")).Start({script, title, folder}, &error));
    QVERIFY(error.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("done")), 20000);

    QStringList arguments;
    for (const QString& argument : leadingArguments +
                                       (titled ? QStringList{"-T", title} : QStringList{}) +
                                       QStringList{"-e", Path("prog/orvo-batch"), script})
        arguments << "arg " + argument;
    const QStringList expectedRecord =
        QStringList{Path(expected)} + arguments +
        QStringList{"cwd " + (folder.isEmpty() ? Path("work") : folder),
                    "path " + Path("prog") + ":" + Path("path")};
    QCOMPARE(ReadLines(Path("record")), expectedRecord);
}

void TestLauncher::noTerminal_data() {
    QTest::addColumn<QString>("terminalVariable");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("TERMINAL unset")
        << "" << QStringList{"x-terminal-emulator", "xterm", "TERMINAL"};
    QTest::newRow("TERMINAL not found")
        << "nosuchterm -x" << QStringList{"nosuchterm", "x-terminal-emulator", "xterm"};
}

// Nothing to start: an answer at once, with a sentence that says what was tried and what to do.
void TestLauncher::noTerminal() {
    QFETCH(QString, terminalVariable);
    QFETCH(QStringList, named);
    if (!terminalVariable.isEmpty())
        qputenv("TERMINAL", terminalVariable.toLocal8Bit());
    WriteFile(Path("path/xterm"), "not a program\n"); // present, but not executable
    QString error;
    QVERIFY(!TerminalLauncher(Path("prog")).Start({Path("Go.bat"), {}, {}}, &error));
    for (const QString& name : named)
        QVERIFY2(error.contains(name), qPrintable(error));
    QVERIFY2(error.contains("install"), qPrintable(error));
}

void TestLauncher::missingInterpreter() {
    InstallTerminal(Path("path/xterm"));
    QVERIFY(QFile::remove(Path("prog/orvo-batch")));
    QString error;
    QVERIFY(!TerminalLauncher(Path("prog")).Start({Path("Go.bat"), {}, {}}, &error));
    QVERIFY2(error.contains(Path("prog/orvo-batch")), qPrintable(error));
    QVERIFY(!QFile::exists(Path("done")));
}

// A folder that went away since the job was planned: nothing starts and the folder is named.
void TestLauncher::missingWorkingFolder() {
    InstallTerminal(Path("path/xterm"));
    QString error;
    QVERIFY(!TerminalLauncher(Path("prog")).Start({Path("Go.bat"), {}, Path("gone")}, &error));
    QVERIFY2(error.contains(Path("gone")), qPrintable(error));
    QTest::qWait(200);
    QVERIFY(!QFile::exists(Path("done")));
}

// The whole road: the terminal runs orvo-batch on a job script, and the job's `orvo` is the one
// in the program folder, not the one lying in the current folder.
void TestLauncher::runsJobScript() {
    const QByteArray root = QFile::encodeName(root_->path());
    QVERIFY(QFile::remove(Path("prog/orvo-batch")));
    QVERIFY(
        QFile::link(qEnvironmentVariable("ORVO_BIN_DIR") + "/orvo-batch", Path("prog/orvo-batch")));
    WriteFile(Path("prog/orvo"), "#!/bin/sh\necho \"ours in $(pwd): $*\"\n", true);
    WriteFile(Path("work/orvo"), "#!/bin/sh\necho theirs\n", true);
    WriteFile(Path("path/xterm"),
              "#!/bin/sh\nwhile [ \"$1\" != -e ]; do shift; done; shift\n\"$@\" > '" + root +
                  "/record' 2>&1 < /dev/null\n: > '" + root + "/done'\n",
              true);
    WriteFile(Path("Go.bat"), "@echo off\r\norvo @\"/tmp/Options.txt\"\r\n");
    QString error;
    QVERIFY(TerminalLauncher(Path("prog")).Start({Path("Go.bat"), {}, {}}, &error));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("done")), 20000);
    QCOMPARE(ReadLines(Path("record")),
             QStringList{"ours in " + Path("work") + ": @/tmp/Options.txt"});
}

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
