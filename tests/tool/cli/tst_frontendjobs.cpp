// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's jobs, run through the program with the option and file list files exactly as
// the front end writes them (CR LF lines, quoted values, a leading blank), and the quoting of
// values between the front end's composers and the program's @-file reader.
#include <QTest>

#include "jobs/composers.h"
#include "tests/tool/toolfixture.h"
#include "tool/cli/cmdline.h"

using namespace orvotest;

class TestFrontEndJobs : public QObject {
    Q_OBJECT

private slots:
    void runsJobs_data();
    void runsJobs();
    void helpRuns();
    void quotingConvention_data();
    void quotingConvention();
    void releasesTheJobClaim_data();
    void releasesTheJobClaim();
};

void TestFrontEndJobs::runsJobs_data() {
    QTest::addColumn<QByteArray>("options"); // the option line, without its CR LF
    QTest::addColumn<bool>("dirMode");       // directory part instead of a file list
    QTest::addColumn<QString>("output");     // a text the run prints
    QTest::addColumn<QString>("check");      // FILE=ARTIST, a file that exists, or "same"
    QTest::newRow("tag, test mode") << QByteArray(" --artist \"Example Artist\" --caps --test")
                                    << false << "artist: \"Band\" -> \"Example Artist\""
                                    << "same";
    QTest::newRow("tag, auto, test mode")
        << QByteArray("--auto --album \"Live\" --year \"1999\" --genre \"Rock\" --Caps --test")
        << false << "album: \"\" -> \"Live\""
        << "same";
    QTest::newRow("remove, test mode")
        << QByteArray("--remove --test") << false << "removed: ID3v2.4 tag"
        << "same";
    QTest::newRow("tag from custom scheme")
        << QByteArray("--auto --scheme \"N - A - T\" --artist \"Example Artist\"") << false
        << "3 files: 3 changed"
        << "01 - Band - First.mp3=Example Artist";
    QTest::newRow("free field") << QByteArray(" -t \"Mood=calm\"") << false
                                << "Mood: \"\" -> \"calm\""
                                << "";
    QTest::newRow("rename from tags")
        << QByteArray("--rentag --scheme \"N - T\"") << false << "3 files: 3 changed"
        << "01 - First.mp3";
    QTest::newRow("rename, scheme detected")
        << QByteArray("--autoscheme --rename \"A - T\"") << false << ""
        << "Band - Second.ogg";
    QTest::newRow("rename by old scheme")
        << QByteArray("--rename \"T (N)\" --scheme \"N - A - T\" --move --caps") << false << ""
        << "more/Third (03).flac";
    QTest::newRow("one playlist") << QByteArray("--oneplaylist --sort track --sort+ title "
                                                "--plname \"Best of\"")
                                  << false << "written, 3 entries"
                                  << "lists/Best of.m3u";
    QTest::newRow("playlist per folder")
        << QByteArray("--playlist --sort size --dirname") << false << ""
        << "more/more.m3u";
    QTest::newRow("tag a folder") << QByteArray(" --artist \"Example Artist\"") << true
                                  << "3 files: 3 changed"
                                  << "more/03 - Other - Third.flac=Example Artist";
    QTest::newRow("view files") << QByteArray("") << false << "ARTIST: Band"
                                << "same";
    QTest::newRow("view folder") << QByteArray("") << true << "ARTIST: Other"
                                 << "same";
}

void TestFrontEndJobs::runsJobs() {
    QFETCH(QByteArray, options);
    QFETCH(bool, dirMode);
    QFETCH(QString, output);
    QFETCH(QString, check);
    Scratch s;
    const QStringList files = {s.add("mp3", "music/01 - Band - First.mp3"),
                               s.add("ogg", "music/02 - Band - Second.ogg"),
                               s.add("flac", "music/more/03 - Other - Third.flac")};
    QVERIFY(Run({"--auto", "--recursive", s.path("music")}).status == 0);
    QDir().mkpath(s.path("lists"));
    QByteArray list;
    for (const QString& f : files)
        list += "\"" + f.toUtf8() + "\"\r\n";
    s.write("Filelist.txt", list + "\r\n");
    if (dirMode) // Go appends the directory part; View writes it alone
        options += (options.isEmpty() ? "" : " ") + QByteArray("--recursive \"") +
                   s.path("music").toUtf8() + "\"";
    s.write("Options.txt", options + "\r\n");
    const auto before = s.snapshot();
    QProcess p;
    p.setWorkingDirectory(s.path("lists")); // where a playlist job changes to
    QStringList args;
    if (!dirMode)
        args << "@" + s.path("Filelist.txt");
    if (!dirMode && options.isEmpty()) // View in files mode names the file list alone
        p.start(OrvoProgram(), args);
    else
        p.start(OrvoProgram(), args << "@" + s.path("Options.txt"));
    QVERIFY(p.waitForFinished());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    QVERIFY2(out.contains(output), qPrintable(out));
    if (check == "same")
        QVERIFY(s.snapshot() == before);
    else if (check.contains('='))
        QCOMPARE(TagField(s.path("music/" + check.section('=', 0, 0)), "ARTIST"),
                 check.section('=', 1));
    else if (!check.isEmpty())
        QVERIFY2(
            QFile::exists(check.startsWith("lists") ? s.path(check) : s.path("music/" + check)),
            qPrintable(out));
}

void TestFrontEndJobs::helpRuns() {
    QProcess p;
    p.start(OrvoProgram(), {"--help"});
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(p.readAllStandardOutput().contains("--oneplaylist"));
}

// The option file's quoting, from the value in the window to the words orvo reads: a value
// without a double quote and without a trailing backslash is written as it always was.
void TestFrontEndJobs::quotingConvention_data() {
    QTest::addColumn<QString>("value");    // as the window holds it
    QTest::addColumn<QByteArray>("file");  // the option file's text for it
    QTest::addColumn<QString>("received"); // the word orvo reads
    // clang-format off
    QTest::newRow("plain") << "Live at home" << QByteArray("\"Live at home\"") << "Live at home";
    QTest::newRow("beyond ASCII") << "Beyonc\u00e9" << QByteArray("\"Beyonc\xc3\xa9\"") << "Beyonc\u00e9";
    QTest::newRow("double quote") << "12\" Mix" << QByteArray("\"12\\\" Mix\"") << "12\" Mix";
    QTest::newRow("only a double quote") << "\"" << QByteArray("\"\\\"\"") << "\"";
    QTest::newRow("crafted") << "x\" --recursive \"/other"
                             << QByteArray("\"x\\\" --recursive \\\"/other\"")
                             << "x\" --recursive \"/other";
    QTest::newRow("inner backslashes") << "C:\\Music\\a b" << QByteArray("\"C:\\Music\\a b\"")
                                       << "C:\\Music\\a b";
    QTest::newRow("trailing backslash") << "AC\\" << QByteArray("\"AC\\\\\"") << "AC\\";
    QTest::newRow("backslashes before a quote") << "a\\\\\"b"
                                                << QByteArray("\"a\\\\\\\\\\\"b\"") << "a\\\\\"b";
    QTest::newRow("tab") << "a\tb" << QByteArray("\"a\tb\"") << "a\tb";
    QTest::newRow("line feed") << "a\nb" << QByteArray("\"a b\"") << "a b";
    QTest::newRow("CR LF and CR") << "a\r\nb\rc" << QByteArray("\"a b c\"") << "a b c";
    // clang-format on
}

void TestFrontEndJobs::quotingConvention() {
    QFETCH(QString, value);
    QFETCH(QByteArray, file);
    QFETCH(QString, received);
    const std::optional<QString> options = orvo::ComposeTagOptions({{"txtComment", value}});
    QVERIFY(options);
    const QByteArray text = options->toLocal8Bit() + "\r\n";
    QCOMPARE(text, " --comment " + file + "\r\n");
    QStringList words;
    for (const std::string& word : orvo::SplitArgumentText(text.toStdString()))
        words << QString::fromLocal8Bit(word);
    QCOMPARE(words, QStringList({"--comment", received}));
}

// Once orvo has read its @-files, the front end may write the next job's: orvo takes away the
// claim orvo-batch named, but only while it holds this job's token.
void TestFrontEndJobs::releasesTheJobClaim_data() {
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QString>("atFile");
    QTest::addColumn<bool>("released");
    QTest::newRow("own token") << QByteArray("5eed") << "Options.txt" << true;
    QTest::newRow("a later job's claim") << QByteArray("0ther") << "Options.txt" << false;
    QTest::newRow("no token") << QByteArray() << "Options.txt" << false;
    QTest::newRow("an @-file that cannot be read") << QByteArray("5eed") << "Missing.txt" << true;
}

void TestFrontEndJobs::releasesTheJobClaim() {
    QFETCH(QByteArray, token);
    QFETCH(QString, atFile);
    QFETCH(bool, released);
    Scratch scratch;
    scratch.write("Options.txt", "--help\r\n");
    scratch.write("Job.claim", "5eed");
    qputenv("ORVO_JOB_CLAIM", QFile::encodeName(scratch.path("Job.claim")));
    qputenv("ORVO_JOB_TOKEN", token);
    Run({"@" + scratch.path(atFile)});
    qunsetenv("ORVO_JOB_CLAIM");
    qunsetenv("ORVO_JOB_TOKEN");
    QCOMPARE(!QFile::exists(scratch.path("Job.claim")), released);
}

QObject* MakeFrontEndJobTest() {
    return new TestFrontEndJobs;
}

#include "tst_frontendjobs.moc"
