// Renaming from tags and from old names; collisions never overwrite.
#include <QTest>

#include "tests/tool/toolfixture.h"
#include "tool/disk/rename.h"
#include "tool/runs/renamer.h"

using namespace orvotest;

namespace {

QStringList Names(const Scratch& s) {
    QStringList names;
    for (const auto& [name, bytes] : s.snapshot())
        names << name;
    return names;
}

} // namespace

class TestRenaming : public QObject {
    Q_OBJECT

private slots:
    void renames_data();
    void renames();
    void neverOverwrites();
    void testModeForeseesCollisions();
    void movesIntoSubfolders();
    void oldSchemeReadsTheFoldersOfRelativePaths();
    void renameNoReplaceRefusesExistingName();
};

void TestRenaming::renames_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("title"); // the file's title tag
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("scheme"); // the one detected, which the report names
    QTest::newRow("from tags") << QStringList{"--rentag", "--scheme", "N. A - T"} << "AC/DC song"
                               << "track.mp3"
                               << "03. Some Band - AC_DC song.mp3"
                               << "";
    QTest::newRow("from tags, caps")
        << QStringList{"--rentag", "--scheme", "T", "--Caps"} << "AC/DC song"
        << "track.mp3"
        << "Ac_dc song.mp3"
        << "";
    // The scheme's own text is the user's choice and stays; only the values are made to fit.
    QTest::newRow("characters FAT and NTFS refuse")
        << QStringList{"--rentag", "--scheme", "A: T"} << "Why? \"Now\" <a|b*c\\d>"
        << "track.mp3"
        << "Some Band: Why_ _Now_ _a_b_c_d_.mp3"
        << "";
    QTest::newRow("old name by scheme")
        << QStringList{"--rename", "A - T (N)", "--scheme", "N_A_T"} << "AC/DC song"
        << "5_band_tune.MP3"
        << "band - tune (05).MP3"
        << "";
    QTest::newRow("old name detected")
        << QStringList{"--autoscheme", "--rename", "N - T", "--caps"} << "AC/DC song"
        << "01 - band - my tune.mp3"
        << "01 - My Tune.mp3"
        << "N - A - T";
    QTest::newRow("old name detected, track before the artist")
        << QStringList{"--autoscheme", "--rename", "A - T"} << "AC/DC song"
        << "04 the night owls - city lights.mp3"
        << "the night owls - city lights.mp3"
        << "N A - T";
    QTest::newRow("same name is unchanged")
        << QStringList{"--rentag", "--scheme", "T"} << "AC/DC song"
        << "AC_DC song.mp3"
        << "AC_DC song.mp3"
        << "";
}

void TestRenaming::renames() {
    QFETCH(QStringList, args);
    QFETCH(QString, title);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QString, scheme);
    Scratch s;
    const QString f = s.add("mp3", oldName);
    Run({"--artist", "Some Band", "--title", title, f});
    SetTrack(f, 3);
    const QByteArray bytes = ReadAll(f);
    const RunResult r = Run(args << f);
    QVERIFY2(r.status == 0, r.err.c_str());
    QCOMPARE(Names(s), QStringList{newName});
    QCOMPARE(ReadAll(s.path(newName)), bytes);
    const std::string note = "\n  scheme: \"" + scheme.toStdString() + "\"\n";
    QCOMPARE(r.out.find("\n  scheme: ") != std::string::npos, !scheme.isEmpty());
    QVERIFY2(scheme.isEmpty() || r.out.find(note) != std::string::npos, r.out.c_str());
}

void TestRenaming::neverOverwrites() {
    Scratch s;
    const QString a = s.add("mp3", "01 - x - Same.mp3");
    const QString b = s.add("ogg", "02 - y - Same.ogg");
    const QString c = s.add("mp3", "03 - z - Same.mp3");
    s.write("Same.mp3", "precious");
    s.write("Same.ogg.keep", "");
    const RunResult r = Run({"--autoscheme", "--rename", "T", a, b, c});
    QCOMPARE(r.status, 1);
    QCOMPARE(ReadAll(s.path("Same.mp3")), QByteArray("precious"));
    QVERIFY(QFile::exists(a) && QFile::exists(c)); // both blocked by the existing Same.mp3
    QVERIFY(QFile::exists(s.path("Same.ogg")) && !QFile::exists(b));
    const QString err = QString::fromStdString(r.err);
    QCOMPARE(err.count("already exists"), 2);
    QVERIFY(r.out.find("3 files: 1 changed, 0 unchanged, 2 failed") != std::string::npos);
}

void TestRenaming::testModeForeseesCollisions() {
    Scratch s;
    s.write("Taken.mp3", "precious");
    const QStringList files = {s.add("mp3", "01 - Taken.mp3"), s.add("mp3", "02 - New.mp3"),
                               s.add("mp3", "03 - New.mp3"), s.add("mp3", "04 - Free.mp3")};
    const QStringList args = QStringList{"--rename", "T", "--scheme", "N - T"} + files;
    const auto before = s.snapshot();
    const RunResult test = Run(QStringList{"--test"} + args);
    QVERIFY(s.snapshot() == before);
    const RunResult real = Run(args);
    // The test run foresees exactly the collisions of the real one: 01 and 03.
    QCOMPARE(test.err, real.err);
    QCOMPARE(QString::fromStdString(real.err).count("already exists"), 2);
    QVERIFY(QFile::exists(files[0]) && QFile::exists(files[2]));
    QVERIFY(QFile::exists(s.path("New.mp3")) && QFile::exists(s.path("Free.mp3")));
    QCOMPARE(ReadAll(s.path("Taken.mp3")), QByteArray("precious"));
}

void TestRenaming::movesIntoSubfolders() {
    Scratch s;
    const QString f = s.add("flac", "x.flac");
    Run({"--artist", "AC/DC", "--album", "..", "--title", "T", f});
    RunResult r = Run({"--rentag", "--move", "--scheme", "A\\L/T", f});
    QVERIFY2(r.status == 0, r.err.c_str());
    QVERIFY(QFile::exists(s.path("AC_DC/__/T.flac")));
    // A second file with the same tags finds its place taken and stays where it is.
    const QString g = s.add("flac", "y.flac");
    Run({"--artist", "AC/DC", "--album", "..", "--title", "T", g});
    r = Run({"--rentag", "--move", "--scheme", "A/L/T", g});
    QCOMPARE(r.status, 1);
    QVERIFY(QFile::exists(g));
}

// Run inside the album folder: "./01 - Song" and "02 - Tune" still lie in the folder Band.
void TestRenaming::oldSchemeReadsTheFoldersOfRelativePaths() {
    Scratch s;
    s.add("mp3", "Band/01 - Song.mp3");
    s.add("mp3", "Band/02 - Tune.mp3");
    QDir::setCurrent(s.path("Band"));
    const RunResult r =
        Run({"--rename", "A - T", "--scheme", "A/N - T", "./01 - Song.mp3", "02 - Tune.mp3"});
    QVERIFY2(r.status == 0, r.err.c_str());
    QCOMPARE(QDir(s.path("Band")).entryList(QDir::Files),
             (QStringList{"Band - Song.mp3", "Band - Tune.mp3"}));
}

void TestRenaming::renameNoReplaceRefusesExistingName() {
    Scratch s;
    s.write("a", "A");
    s.write("b", "B");
    int err = 0;
    QVERIFY(!orvo::RenameNoReplace(s.path("a").toStdString(), s.path("b").toStdString(), err));
    QCOMPARE(err, EEXIST);
    QCOMPARE(ReadAll(s.path("b")), QByteArray("B"));
    QVERIFY(orvo::RenameNoReplace(s.path("a").toStdString(), s.path("c").toStdString(), err));
    QCOMPARE(ReadAll(s.path("c")), QByteArray("A"));
}

QObject* MakeRenamingTest() {
    return new TestRenaming;
}

#include "tst_renaming.moc"
