// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/commandsearch.h"
#include "batch/lineparser.h"
#include "batch/pager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

// Each private slot is run by QTest as a test function; a slot named with a _data suffix fills the
// rows that QFETCH reads in the slot of the same name without it.
class TestBatchRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void expandPercents_data();
    void expandPercents();
    void splitArguments_data();
    void splitArguments();
    void findOperator_data();
    void findOperator();
    void driveLine_data();
    void driveLine();
    void scriptLines();
    void findCommand_data();
    void findCommand();
    void pager_data();
    void pager();
};

// The rows show the rules: %% becomes one %, %0 becomes the script path, %1 to %9 and %* become
// empty, and %NAME% is looked up in the environment, becoming empty when it is unset.
void TestBatchRules::expandPercents_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("doubled percent in a cd line") << R"(cd "/music/100%% Hits")"
                                                  << R"(cd "/music/100% Hits")";
    QTest::newRow("four percents") << "%%%%"
                                   << "%%";
    QTest::newRow("script path") << "echo %0"
                                 << "echo /tmp/Go.bat";
    QTest::newRow("arguments are empty") << "a%1b%9c%*d"
                                         << "abcd";
    QTest::newRow("variable") << "x%ORVO_SET%y"
                              << "xvaluey";
    QTest::newRow("unset variable") << "x%ORVO_UNSET%y"
                                    << "xy";
    QTest::newRow("lone percent dropped") << "100% x"
                                          << "100 x";
    QTest::newRow("lone percent at the end") << "abc%"
                                             << "abc";
    // Why the front end doubles a % in a folder: undoubled, the text between two of them
    // reads as a variable and vanishes.
    QTest::newRow("two single percents") << "/m/50% a/60% b"
                                         << "/m/50 b";
}

void TestBatchRules::expandPercents() {
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // Only ORVO_SET is inserted, so the environment holds nothing else and ORVO_UNSET is sure to
    // be unset.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ORVO_SET"), QStringLiteral("value"));
    QCOMPARE(ExpandPercents(line, QStringLiteral("/tmp/Go.bat"), environment), expected);
}

// The rows expect blanks and tabs to split words and quotes to be removed while grouping the
// blanks inside them, so a pair of empty quotes gives an empty argument; a backslash escapes
// nothing.
void TestBatchRules::splitArguments_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("tool call") << R"(orvo @"/tmp/Filelist.txt" @"/tmp/Options.txt")"
                               << QStringList{"orvo", "@/tmp/Filelist.txt", "@/tmp/Options.txt"};
    QTest::newRow("blanks and tabs") << " a \t b  " << QStringList{"a", "b"};
    QTest::newRow("quotes group blanks") << R"("a b" c)" << QStringList{"a b", "c"};
    QTest::newRow("quotes inside a word") << R"(ab"c d"e)" << QStringList{"abc de"};
    QTest::newRow("empty quotes") << R"(x "" y)" << QStringList{"x", "", "y"};
    QTest::newRow("backslash is ordinary") << R"(a\b "c\" d)" << QStringList{"a\\b", "c\\", "d"};
}

void TestBatchRules::splitArguments() {
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QCOMPARE(SplitArguments(line), expected);
}

// The expected value is the index of the first unquoted |, &, < or > found at or after from, or -1
// when there is none; in "a --help | more" the pipe is at index 9.
void TestBatchRules::findOperator_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected");
    QTest::newRow("pipe") << "a --help | more" << 0 << 9;
    QTest::newRow("quoted operators") << R"(cd "/a|b&c>d<e")" << 0 << -1;
    QTest::newRow("after a quoted one") << R"("a>b" > c)" << 0 << 6;
    // Starting at index 2 lands on the | inside the quotes, yet 6 is expected: the quote state has
    // to be counted from the start of the line, not from from.
    QTest::newRow("from inside quotes") << R"("a|b" | c)" << 2 << 6;
}

void TestBatchRules::findOperator() {
    QFETCH(QString, line);
    QFETCH(int, from);
    QFETCH(int, expected);
    QCOMPARE(FindOperator(line, from), expected);
}

// A line counts as a drive change only as a slash with at most one following character, or as a
// letter followed by a colon; "1:" fails because its first character is a digit.
void TestBatchRules::driveLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("expected");
    QTest::newRow("slash and letter") << "/m" << true;
    QTest::newRow("slash alone") << "/" << true;
    QTest::newRow("letter and colon") << "D:" << true;
    QTest::newRow("longer path") << "/mu" << false;
    QTest::newRow("digit and colon") << "1:" << false;
    QTest::newRow("relative start") << "ab" << false;
}

void TestBatchRules::driveLine() {
    QFETCH(QString, line);
    QFETCH(bool, expected);
    QCOMPARE(IsDriveLine(line), expected);
}

void TestBatchRules::scriptLines() {
    // Lines end at CRLF or a lone LF, empty lines in the middle are kept, and a final line ending
    // adds no empty line.
    QCOMPARE(ScriptLines("@echo off\r\norvo a\r\n"), (QStringList{"@echo off", "orvo a"}));
    QCOMPARE(ScriptLines("a\nb\r\n\r\nc"), (QStringList{"a", "b", "", "c"}));
    // The bytes are decoded as UTF-8, so the two-byte sequence turns into one character.
    QCOMPARE(ScriptLines("\xc3\xa4\r\n"), QStringList{QString::fromUtf8("\xc3\xa4")});
}

namespace {

// The shebang line gives the file some content; the owner's execute bit is added only when
// executable is true, so the "data" file stays non-executable.
void MakeFile(const QString& path, bool executable) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

} // namespace

void TestBatchRules::findCommand_data() {
    QTest::addColumn<QString>("word");
    // In these rows the searchPath column is a colon-separated list whose entries are searched in
    // order.
    QTest::addColumn<QString>("searchPath"); // BIN and CWD stand for the fixture's folders
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("name in the search path") << "orvo" << "/nonexistent:BIN" << "BIN/orvo";
    QTest::newRow("exe suffix in any case") << "Orvo.EXE" << "BIN" << "BIN/orvo";
    QTest::newRow("other spelling") << "ORVO" << "BIN" << "BIN/orvo";
    QTest::newRow("exact spelling only") << "Tool" << "BIN" << "BIN/Tool";
    // The bin folder holds both Tool and tool, and with that, TOOL is expected to find nothing,
    // although ORVO finds orvo.
    QTest::newRow("no other spelling") << "TOOL" << "BIN" << "";
    QTest::newRow("exe dropped, spelling kept") << "Tool.exe" << "BIN" << "BIN/Tool";
    // ALIKE holds ORVO, Orvo, Orvo.exe and orvo.exe, and it comes first in the path, yet none of
    // them is chosen: the match is expected in BIN.
    QTest::newRow("tool spelt alike is not the tool") << "Orvo.exe" << "ALIKE:BIN" << "BIN/orvo";
    QTest::newRow("tool missing, alike programs ignored") << "ORVO" << "ALIKE" << "";
    QTest::newRow("not executable") << "data" << "BIN" << "";
    QTest::newRow("folder") << "sub" << "BIN" << "";
    QTest::newRow("current folder not searched") << "cwdonly" << "BIN" << "";
    // The entries ".", the empty one and "../cwd" would all reach the current folder, so this row
    // shows that each of them is skipped.
    QTest::newRow("relative and empty entries skipped") << "cwdonly" << ".::../cwd" << "";
    QTest::newRow("path word") << "./cwdonly" << "BIN" << "CWD/cwdonly";
    QTest::newRow("absolute path word") << "BIN/Orvo.exe" << "" << "BIN/orvo";
    QTest::newRow("nothing") << "nosuch" << "BIN" << "";
    // clang-format on
}

void TestBatchRules::findCommand() {
    QFETCH(QString, word);
    QFETCH(QString, searchPath);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const QString bin = root.filePath("bin"), cwd = root.filePath("cwd");
    QVERIFY(QDir().mkpath(bin + "/sub") && QDir().mkpath(cwd));
    MakeFile(bin + "/orvo", true);
    MakeFile(bin + "/Tool", true);
    MakeFile(bin + "/tool", true);
    MakeFile(bin + "/data", false);
    MakeFile(cwd + "/cwdonly", true);
    const QString alike = root.filePath("alike");
    QVERIFY(QDir().mkpath(alike));
    for (const char* name : {"/ORVO", "/Orvo", "/Orvo.exe", "/orvo.exe"})
        MakeFile(alike + name, true);
    // Each placeholder is swapped for the real folder inside the temporary root, so the rows stay
    // readable and independent of where the folder lies.
    const auto place = [&](QString text) {
        return text.replace("BIN", bin).replace("CWD", cwd).replace("ALIKE", alike);
    };
    // The interpreter's current folder is the process's, against which relative entries of
    // the search path would resolve.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd));
    const QString found = FindCommand(place(word), cwd, place(searchPath));
    // The old folder is restored before QCOMPARE, because a failing comparison returns from the
    // function and would otherwise leave the process in the deleted folder.
    QDir::setCurrent(previous);
    QCOMPARE(found, place(expected));
}

void TestBatchRules::pager_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("keys"); // one byte per key press; then no more keys
    QTest::addColumn<QByteArray>("expected");
    // The prompt is written, then a carriage return, spaces and another carriage return blank it
    // out, so the next line overwrites it.
    const QByteArray more = "-- More --\r          \r";
    // clang-format off
    QTest::newRow("fits on a page")
        << 5 << 80 << QByteArray("a\nb\n") << QByteArray() << QByteArray("a\nb\n");
    QTest::newRow("q stops")
        << 3 << 80 << QByteArray("1\n2\n3\n4\n") << QByteArray("q") << "1\n2\n" + more;
    // With 3 rows, a page holds two lines and the prompt: Enter advances one line ("3"), the space
    // advances a page ("4", "5"), and q stops before "6".
    QTest::newRow("Enter one line, other key a page")
        << 3 << 80 << QByteArray("1\n2\n3\n4\n5\n6\n") << QByteArray("\r q")
        << "1\n2\n" + more + "3\n" + more + "4\n5\n" + more;
    // With 4 columns, "abcdefgh" fills two rows, so it alone fills the page before the prompt;
    // with 2 columns it needs four rows and is still shown whole.
    QTest::newRow("wrapped line takes rows")
        << 3 << 4 << QByteArray("abcdefgh\nx\n") << QByteArray("q") << "abcdefgh\n" + more;
    QTest::newRow("line taller than a page")
        << 3 << 2 << QByteArray("abcdefgh\nx\n") << QByteArray("q") << "abcdefgh\n" + more;
    // When the key source returns -1, the prompt gives way to the rest of the input with no
    // further pauses.
    QTest::newRow("no more keys shows the rest")
        << 2 << 80 << QByteArray("1\n2\n3\n") << QByteArray() << "1\n" + more + "2\n3\n";
    QTest::newRow("last line without end")
        << 5 << 80 << QByteArray("a\nb") << QByteArray() << QByteArray("a\nb");
    // A row count of 0 turns the pager off: every byte passes through and no prompt is written.
    QTest::newRow("no terminal passes through")
        << 0 << 80 << QByteArray("1\n2\n3\n4\n5\n") << QByteArray()
        << QByteArray("1\n2\n3\n4\n5\n");
    // clang-format on
}

void TestBatchRules::pager() {
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, keys);
    QFETCH(QByteArray, expected);
    QByteArray shown;
    qsizetype nextKey = 0;
    Pager pager([&](const QByteArray& bytes) { shown += bytes; },
                [&] { return nextKey < keys.size() ? keys.at(nextKey++) : -1; }, rows, columns);
    // In small pieces, as a pipe delivers them.
    for (qsizetype i = 0; i < input.size(); i += 3)
        pager.Write(input.mid(i, 3));
    // Finish flushes a last line that has no line ending, as in the "last line without end" row.
    pager.Finish();
    QCOMPARE(shown, expected);
    // Every given key must have been read, so the pager paused exactly as many times as the row
    // expects.
    QCOMPARE(nextKey, keys.size());
}

// This expands to a main function that runs every test slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBatchRules)
#include "tst_batchrules.moc"
