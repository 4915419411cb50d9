// The command line: @-file words, usage errors, the help text and the version.
#include <QTest>

#include "tests/tool/toolfixture.h"
#include "tool/cli/cmdline.h"

using namespace orvotest;

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void splitsArgumentText_data();
    void splitsArgumentText();
    void expandsArgumentFilesInPlace();
    void missingArgumentFileIsUsageError();
    void usageErrorsChangeNothing_data();
    void usageErrorsChangeNothing();
    void helpNamesEveryOption();
    void helpFitsAnEightyColumnTerminal();
    void printsVersion();
};

void TestCommandLine::splitsArgumentText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("words");
    // Leading blanks and a trailing CR LF add no empty words.
    QTest::newRow("tag options with leading blank")
        << QByteArray(" --artist \"Example Artist\" --caps --test\r\n")
        << QStringList{"--artist", "Example Artist", "--caps", "--test"};
    // The blank last line adds no word, and each quoted path stays one word despite its space.
    QTest::newRow("file list, CR LF, empty last line")
        << QByteArray("\"/m/01 Intro.mp3\"\r\n\"/m/02 Outro.mp3\"\r\n\r\n")
        << QStringList{"/m/01 Intro.mp3", "/m/02 Outro.mp3"};
    QTest::newRow("empty option file") << QByteArray("\r\n") << QStringList{};
    // A pair of quotes gives an empty word, unlike blanks, which give none.
    QTest::newRow("empty quotes are an empty word")
        << QByteArray("--rename \"\" --scheme \"N - T\"")
        << QStringList{"--rename", "", "--scheme", "N - T"};
    // Quotes can open and close inside a word: a"b c"d has its blank inside the group, giving "ab
    // cd".
    QTest::newRow("quotes inside a word group")
        << QByteArray("a\"b c\"d e") << QStringList{"ab cd", "e"};
    // The line feed ends the open quote and the word, so the next line starts fresh.
    QTest::newRow("line end closes an open quote")
        << QByteArray("\"/m/a b.mp3\n\"/m/c.mp3\"\n") << QStringList{"/m/a b.mp3", "/m/c.mp3"};
    // The quote before Hi closes the group, Hi is unquoted, and the next quote reopens it; no
    // blank falls outside quotes, so "Say Hi now" stays one word.
    QTest::newRow("bare quotes only group, also inside a quoted value")
        << QByteArray("--title \"Say \"Hi\" now\"") << QStringList{"--title", "Say Hi now"};
    QTest::newRow("escaped quote is literal")
        << QByteArray("--title \"12\\\" Mix\"") << QStringList{"--title", "12\" Mix"};
    // Escaped quotes keep a crafted comment from splitting into options such as --recursive.
    QTest::newRow("crafted value stays one word")
        << QByteArray("--comment \"x\\\" --recursive --artist \\\"Evil\\\" \\\"/other\" /m/a.mp3")
        << QStringList{"--comment", "x\" --recursive --artist \"Evil\" \"/other", "/m/a.mp3"};
    // Backslashes before anything but a quote are kept, so Windows paths and \\server names
    // survive.
    QTest::newRow("backslashes not before a quote are literal")
        << QByteArray("\"C:\\dir\\a b\" \\\\server\\x")
        << QStringList{"C:\\dir\\a b", "\\\\server\\x"};
    // Two backslashes before a quote give one backslash, and the quote still closes the group.
    QTest::newRow("even backslashes before a quote halve, the quote groups")
        << QByteArray("\"/m/dir\\\\\" next") << QStringList{"/m/dir\\", "next"};
    // Three backslashes and a quote give one backslash and a literal quote, so a\\\"b becomes
    // a\"b.
    QTest::newRow("odd backslashes before a quote halve, the quote is literal")
        << QByteArray("a\\\\\\\"b") << QStringList{"a\\\"b"};
    // The escaped quote adds a literal quote without opening a group, so the blank still splits.
    QTest::newRow("escaped quote in an unquoted word does not open a group")
        << QByteArray("a\\\"b c") << QStringList{"a\"b", "c"};
    // With no quote after them, both backslashes are kept.
    QTest::newRow("trailing backslashes at the end of the text")
        << QByteArray("a\\\\") << QStringList{"a\\\\"};
    // CR LF ends the word even inside the group; the final quote then opens a group that the end
    // of the text closes, adding nothing.
    QTest::newRow("line end inside an escaped value still ends the word")
        << QByteArray("\"a\\\"\r\nb\"") << QStringList{"a\"", "b"};
    // Tabs and a lone LF separate words like spaces.
    QTest::newRow("tabs and LF alone") << QByteArray("--playlist\t--sort size\n--dirname")
                                       << QStringList{"--playlist", "--sort", "size", "--dirname"};
}

void TestCommandLine::splitsArgumentText() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, words);
    QStringList got;
    for (const std::string& w : orvo::SplitArgumentText(text.toStdString()))
        got << QString::fromStdString(w);
    QCOMPARE(got, words);
}

// Each @-file is replaced in place by its words, so they fall between "first" and "last" in file
// order, and blank lines add nothing.
void TestCommandLine::expandsArgumentFilesInPlace() {
    Scratch s;
    s.write("list.txt", "\"/a/x.mp3\"\r\n\"/a/y z.mp3\"\r\n\r\n");
    s.write("opts.txt", "--playlist --sort track\r\n");
    std::vector<std::string> words;
    std::string error;
    QVERIFY(orvo::ExpandArgumentFiles({"first", "@" + s.path("list.txt").toStdString(),
                                       "@" + s.path("opts.txt").toStdString(), "last"},
                                      words, error));
    const std::vector<std::string> expected = {"first",  "/a/x.mp3", "/a/y z.mp3", "--playlist",
                                               "--sort", "track",    "last"};
    QCOMPARE(words, expected);
}

// A missing @-file is a usage error with status 2; its message names the file and points to the
// help.
void TestCommandLine::missingArgumentFileIsUsageError() {
    Scratch s;
    const RunResult r = Run({"@" + s.path("missing.txt")});
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.find("missing.txt") != std::string::npos);
    QVERIFY(r.err.find("orvo --help") != std::string::npos);
}

// Each row gives the arguments and a piece of the one-line error they must cause.
void TestCommandLine::usageErrorsChangeNothing_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--colour"} << "unknown option --colour";
    QTest::newRow("value missing at the end")
        << QStringList{"--artist"} << "--artist needs a value";
    // The word after --sort is taken as its key even when it looks like an option, and it is
    // rejected by name.
    QTest::newRow("emptied sort box, next word taken")
        << QStringList{"--playlist", "--sort", "--sortdesc"} << "not \"--sortdesc\"";
    // Unlike with --sortdesc above, here the message says that the sort key is missing.
    QTest::newRow("emptied sort box before the folder")
        << QStringList{"--playlist", "--sort", "--recursive"} << "--sort needs a sort key";
    QTest::newRow("unknown sort key")
        << QStringList{"--playlist", "--sort", "colour"} << "not \"colour\"";
    // --caps and --Caps differ only in case; they are separate options that exclude each other.
    QTest::newRow("caps twice") << QStringList{"--caps", "--Caps"}
                                << "--caps cannot be combined with --Caps";
    QTest::newRow("remove with fields")
        << QStringList{"--artist", "X", "--remove"} << "--artist cannot be combined with --remove";
    QTest::newRow("both removals") << QStringList{"--remove", "--removeid3v2"}
                                   << "--remove cannot be combined with --removeid3v2";
    QTest::newRow("tags and rename")
        << QStringList{"--title", "X", "--rentag", "--scheme", "T"} << "cannot be combined";
    QTest::newRow("rentag without scheme") << QStringList{"--rentag"} << "--rentag needs --scheme";
    QTest::newRow("rename without old scheme")
        << QStringList{"--rename", "T"} << "--rename needs --scheme";
    QTest::newRow("X in a new name") << QStringList{"--rentag", "--scheme", "A - X"} << "uses X";
    QTest::newRow("empty new scheme")
        << QStringList{"--autoscheme", "--rename", ""} << "new name scheme is empty";
    // A new scheme with no field letters would give every file the same name.
    QTest::newRow("new scheme without letters")
        << QStringList{"--rentag", "--scheme", "song"} << "same name";
    QTest::newRow("separator without --move")
        << QStringList{"--rentag", "--scheme", "A/T"} << "add --move";
    QTest::newRow("dot folder in --move scheme")
        << QStringList{"--rentag", "--move", "--scheme", "../A/T"} << "no . or .. parts";
    // A leading / leaves an empty part before the first separator, which the message rejects.
    QTest::newRow("old scheme starting with /")
        << QStringList{"--rename", "T", "--scheme", "/A/N - T"} << "between its folder separators";
    QTest::newRow("old scheme holding //")
        << QStringList{"--auto", "--scheme", "A//N - T"} << "between its folder separators";
    // Two fields with no text between them give nothing to split the name at.
    QTest::newRow("fields without text between")
        << QStringList{"--auto", "--scheme", "AT"} << "fields need some text between them";
    QTest::newRow("parse scheme without fields")
        << QStringList{"--auto", "--scheme", "X - X"} << "has none of the letters";
    QTest::newRow("scheme alone") << QStringList{"--scheme", "N - T"}
                                  << "--scheme needs --auto, --rentag or --rename";
    QTest::newRow("year not a number") << QStringList{"--year", "late 90s"} << "--year needs";
    QTest::newRow("free field without =") << QStringList{"-t", "Mood"} << "-t needs Item=value";
    QTest::newRow("plname with per album")
        << QStringList{"--playlists", "--plname", "X"} << "one per album";
    QTest::newRow("two playlist kinds")
        << QStringList{"--playlist", "--oneplaylist"} << "choose one of";
    QTest::newRow("sort without playlist")
        << QStringList{"--sort", "size"} << "--sort needs --playlist";
    QTest::newRow("value option twice")
        << QStringList{"--artist", "A", "--artist", "B"} << "--artist is given twice";
    // This row gets no file added, so that the missing input is what fails.
    QTest::newRow("no inputs") << QStringList{"--artist", "A"} << "no input files";
}

void TestCommandLine::usageErrorsChangeNothing() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    Scratch s;
    // The snapshot taken here lets the test prove that a usage error leaves the folder unchanged.
    const QString file = s.add("mp3", "01 - Artist - Title.mp3");
    const auto before = s.snapshot();
    if (!message.contains("no input"))
        args.prepend(file); // before the options, so that a value missing at the end stays so
    const RunResult r = Run(args);
    QCOMPARE(r.status, 2);
    QVERIFY2(QString::fromStdString(r.err).contains(message), r.err.c_str());
    // Exactly two newlines: the error line and the hint line.
    QCOMPARE(QString::fromStdString(r.err).count('\n'), 2); // one line and the hint
    QVERIFY(r.out.empty());
    QVERIFY(s.snapshot() == before);
}

void TestCommandLine::helpNamesEveryOption() {
    const RunResult r = Run({"--help"});
    QCOMPARE(r.status, 0);
    const QString help = QString::fromStdString(r.out);
    // The trailing blanks in "-t ", "--sort ", "-h " and "-- " keep longer options such as --sort+
    // and --sortdesc from matching them.
    for (const char* option :
         {"--remove", "--removeid3v2", "--test",     "--auto",        "--scheme",    "--album",
          "--artist", "--title",       "--year",     "--genre",       "--comment",   "-t ",
          "--caps",   "--Caps",        "--oldtype",  "--ape2",        "--rentag",    "--autoscheme",
          "--rename", "--move",        "--playlist", "--oneplaylist", "--playlists", "--sort ",
          "--sort+",  "--sortdesc",    "--dirname",  "--plname",      "--recursive", "--help",
          "-h ",      "-- ",           "--version"})
        QVERIFY2(help.contains(option), option);
    // Every sort key the program accepts must also be named in the help.
    for (const std::string& key : orvo::SortKeys())
        QVERIFY2(help.contains(QString::fromStdString(key)), key.c_str());
}

// No line breaks inside a word in a terminal of 80 columns; the usage and the options come before
// the rules of words from a file.
void TestCommandLine::helpFitsAnEightyColumnTerminal() {
    const QStringList lines = QString::fromStdString(Run({"--help"}).out).split('\n');
    QVERIFY(lines.first().startsWith("Usage: orvo "));
    for (const QString& line : lines)
        QVERIFY2(line.size() <= 79 && !line.contains('\t'), qPrintable(line));
    // lastOption holds the last line that starts with two blanks and a dash; quoting holds the
    // line that explains the literal quote, or −1 if there is none.
    qsizetype lastOption = 0, quoting = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith("  -"))
            lastOption = i;
        if (lines[i].contains("\\\" is a literal double quote"))
            quoting = i;
    }
    // lastOption must be above 0 for this to pass, so a missing quoting line (−1) fails it too.
    QVERIFY(lastOption > 0 && quoting > lastOption);
    // The quoting rule must fall within the last ten lines.
    QVERIFY(quoting > lines.size() - 10);
}

// The version of project() in the top CMakeLists.txt, whose major and minor the About window shows.
void TestCommandLine::printsVersion() {
    Scratch s;
    const QString file = s.add("mp3", "song.mp3");
    const auto before = s.snapshot();
    // --version comes after options and a file; it still wins, prints only the version, exits 0
    // and leaves the file as it was.
    const RunResult r = Run({"--artist", "X", file, "--version"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, std::string("orvo 1.5.1\n"));
    QVERIFY(r.err.empty());
    QVERIFY(s.snapshot() == before);
}

// Each call returns a new object with no parent, so the caller must delete it.
QObject* MakeCommandLineTest() {
    return new TestCommandLine;
}

#include "tst_cmdline.moc"
