// SPDX-License-Identifier: GPL-3.0-or-later
// The report a run writes for the "Job results" window, read back by the window's own reader:
// every file's row, the failures, the summary, a usage error; names that JSON must escape.
#include <QDir>
#include <QTest>

#include "results/jobreport.h"
#include "tests/tool/toolfixture.h"
#include "tool/cli/runreport.h"

using namespace orvotest;

// Each run writes its report to the file ORVO_REPORT names, and orvo::JobReport reads it back as
// the window does.
class TestRunReport : public QObject {
    Q_OBJECT

private slots:
    void runsReportEveryFile_data();
    void runsReportEveryFile();
    void usageErrorIsReported_data();
    void usageErrorIsReported();
    void jsonStrings_data();
    void jsonStrings();
};

void TestRunReport::runsReportEveryFile_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("job");
    QTest::addColumn<bool>("test");
    // TO and FIRST CHANGE stay empty where a row has none.
    QTest::addColumn<QStringList>("rows"); // "FILE|STATUS|TO|FIRST CHANGE", failures first
    QTest::newRow("tag, test mode")
        << QStringList{"--test", "--artist", "Him \"Q\""} << "tag" << true
        << QStringList{"missing.mp3|failed||", "a.mp3|would change||artist: \"\" -> \"Him \"Q\"\"",
                       "b \"x\".ogg|would change||artist: \"\" -> \"Him \"Q\"\""};
    // With the scheme T, --rentag names each file after its title, "tone", and keeps its
    // extension.
    QTest::newRow("rename") << QStringList{"--rentag", "--scheme", "T"} << "rename" << false
                            << QStringList{"missing.mp3|failed||", "a.mp3|renamed|tone.mp3|",
                                           "b \"x\".ogg|renamed|tone.ogg|"};
}

void TestRunReport::runsReportEveryFile() {
    QFETCH(QStringList, args);
    QFETCH(QString, job);
    QFETCH(bool, test);
    QFETCH(QStringList, rows);
    Scratch scratch;
    scratch.add("mp3", "a.mp3");
    scratch.add("ogg", "b \"x\".ogg");
    // Gives both files the title "tone" before the report is switched on, so this run writes no
    // report.
    Run({"--title", "tone", scratch.path("a.mp3"), scratch.path("b \"x\".ogg")});
    const QString report = scratch.path("report.jsonl");
    // Unset right after the run so that later runs in the same test process write no report.
    qputenv("ORVO_REPORT", QFile::encodeName(report));
    // missing.mp3 does not exist and gives the one failure, listed first among the rows.
    Run(args + QStringList{"missing.mp3", "a.mp3", "b \"x\".ogg"});
    qunsetenv("ORVO_REPORT");
    const orvo::JobReport read(report);
    // The report must read as whole, with no line the reader had to skip.
    QCOMPARE(read.state(), orvo::JobReport::State::Whole);
    QCOMPARE(read.damagedLines(), 0);
    QCOMPARE(read.summary().job, job);
    QCOMPARE(read.summary().test, test);
    QCOMPARE(read.summary().failed, 1);
    // The run number is zero exactly when the run was in test mode.
    QCOMPARE(read.summary().run == 0, test); // the number that undoes the job, where it wrote
    QStringList got;
    for (int i = 0; i < read.rowCount(); ++i) {
        const orvo::ReportRow row = read.row(i);
        // In full: the window reads the report from another folder.
        QVERIFY(row.file.startsWith('/') && (row.to.isEmpty() || row.to.startsWith('/')));
        const QDir folder(scratch.path());
        // Paths are made relative to the scratch folder so that rows compare as fixed text, for
        // example "a.mp3|renamed|tone.mp3|".
        got << folder.relativeFilePath(row.file) + '|' + row.status + '|' +
                   (row.to.isEmpty() ? QString() : folder.relativeFilePath(row.to)) + '|' +
                   row.changes.value(0);
    }
    QCOMPARE(got, rows);
}

void TestRunReport::usageErrorIsReported_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("detail"); // option, value, problem; none for a plain error
    QTest::newRow("year") << QStringList{"--year", "abc"}
                          << QStringList{"--year", "abc", "is not a year"};
    // With --rentag the new scheme comes from --scheme, yet the error names --rename.
    QTest::newRow("empty new scheme")
        << QStringList{"--rentag", "--scheme", ""} << QStringList{"--rename", "", "is empty"};
    QTest::newRow("folder without --move")
        << QStringList{"--rename", "A/T", "--scheme", "N"}
        << QStringList{"--rename", "A/T",
                       "holds a folder separator; add --move to make subfolders"};
    QTest::newRow("old scheme") << QStringList{"--rename", "T", "--scheme", "Q"}
                                << QStringList{"--scheme", "Q",
                                               "has none of the letters A L N T Y C G"};
    QTest::newRow("sort key") << QStringList{"--playlist", "--sort", "mood"}
                              << QStringList{"--sort", "mood", "is not a sort key"};
    // --caps with --Caps gives an error that names no option.
    QTest::newRow("no detail") << QStringList{"--caps", "--Caps"} << QStringList();
}

// A usage error names the option and its value, for the window to show under its caption.
void TestRunReport::usageErrorIsReported() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, detail);
    Scratch scratch;
    const QString report = scratch.path("report.jsonl");
    qputenv("ORVO_REPORT", QFile::encodeName(report));
    // Status 2 marks a usage error; x.mp3 gives the run a file, so the options alone cause the
    // failure.
    QCOMPARE(Run(args << "x.mp3").status, 2);
    qunsetenv("ORVO_REPORT");
    const orvo::JobReport read(report);
    QCOMPARE(read.usageErrors().size(), size_t(1));
    const orvo::UsageError& error = read.usageErrors().front();
    QVERIFY(!error.message.isEmpty());
    const QStringList got = {error.option, error.value, error.problem};
    // Where no detail is expected, only the empty option is checked, on the next line.
    QCOMPARE(detail.isEmpty() ? QStringList() : got, detail);
    if (detail.isEmpty())
        QVERIFY(error.option.isEmpty());
}

void TestRunReport::jsonStrings_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
    QTest::newRow("line break") << QByteArray("a\nb") << QByteArray("\"a\\u000ab\"");
    QTest::newRow("UTF-8 kept") << QByteArray("Bänd") << QByteArray("\"Bänd\"");
    // A byte that is not valid UTF-8, or a sequence cut off at the end, becomes the replacement
    // character U+FFFD.
    QTest::newRow("not UTF-8") << QByteArray("B\xe4nd") << QByteArray("\"B\\ufffdnd\"");
    QTest::newRow("cut sequence") << QByteArray("B\xc3") << QByteArray("\"B\\ufffd\"");
}

void TestRunReport::jsonStrings() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, json);
    // JsonString returns the text with its surrounding double quotes.
    QCOMPARE(QByteArray::fromStdString(orvo::JsonString(text.toStdString())), json);
}

QObject* MakeRunReportTest() {
    return new TestRunReport;
}

#include "tst_runreport.moc"
