// SPDX-License-Identifier: GPL-3.0-or-later
// Runs every test class of the orvo tool; the exit status counts the failed classes.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// Declares one factory per test class, each defined in its own test file, so main can build every
// test object without seeing its class; main sets a private state folder, builds one instance from
// each factory, runs each with QTest::qExec in list order, and adds one to its result for each
// class whose run returned nonzero.
QObject* MakeBytesTest();
QObject* MakeCommandLineTest();
QObject* MakeSchemeTest();
QObject* MakeInputTest();
QObject* MakeTaggingTest();
QObject* MakeRenamingTest();
QObject* MakePlaylistTest();
QObject* MakeSafetyTest();
QObject* MakeFrontEndJobTest();
QObject* MakeRunReportTest();
QObject* MakeFileRulesTest();
QObject* MakeFieldTest();
QObject* MakeFormatTest();
QObject* MakeAudioGuardTest();
QObject* MakeContainersTest();
QObject* MakePieceTest();
QObject* MakeDiskFaultTest();
QObject* MakeRecoveryTest();
QObject* MakeReplacingTest();
QObject* MakeRenameJournalTest();
QObject* MakeNonRegularInputTest();
QObject* MakeMp4AtomTest();
QObject* MakeUndoTest();
QObject* MakeRunJournalTest();
QObject* MakeKeptFrameTest();
QObject* MakeId3v2FrameTest();

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Every run keeps a journal for its undo: here, not in the user's state folder.
    const QTemporaryDir state;
    // This is set before any test object is built, so every journal a test writes lands in the
    // temporary folder; that folder lives until main returns, after the last class has run, and is
    // then removed.
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    // The vector owns each test object, so each is deleted when main returns.
    std::vector<std::unique_ptr<QObject>> tests;
    for (auto make : {
             MakeBytesTest,         MakeCommandLineTest,     MakeSchemeTest,
             MakeInputTest,         MakeTaggingTest,         MakeRenamingTest,
             MakePlaylistTest,      MakeSafetyTest,          MakeFrontEndJobTest,
             MakeRunReportTest,     MakeFileRulesTest,       MakeFieldTest,
             MakeFormatTest,        MakeAudioGuardTest,      MakePieceTest,
             MakeDiskFaultTest,     MakeRecoveryTest,        MakeReplacingTest,
             MakeRenameJournalTest, MakeNonRegularInputTest, MakeMp4AtomTest,
             MakeUndoTest,          MakeRunJournalTest,      MakeContainersTest,
             MakeKeptFrameTest,     MakeId3v2FrameTest,
         })
        tests.emplace_back(make());
    int failed = 0;
    for (const auto& t : tests)
        failed += QTest::qExec(t.get(), argc, argv) != 0;
    return failed;
}
