// Playlists: kinds, naming, sort order for each family of keys, relative entries, a saved
// playlist left alone only when it is the same to the last byte.
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include "tests/tool/toolfixture.h"
#include "tool/runs/playlist.h"

using namespace orvotest;

namespace {

// The entry lines of a playlist, without the header and the #EXTINF lines.
QStringList Entries(const QString& path) {
    QStringList entries;
    // Header and #EXTINF lines both begin with '#'. The trailing newline leaves an empty last
    // piece after the split, and the isEmpty test drops it along with any blank line.
    for (const QString& line : QString::fromUtf8(ReadAll(path)).split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            entries << line;
    return entries;
}

// Artist, album and title are set in one run of the tool, whose result is not checked; the track
// number is set apart, through SetTrack.
void Tag(const QString& file, const QString& artist, const QString& album, const QString& title,
         int track) {
    Run({"--artist", artist, "--album", album, "--title", title, file});
    SetTrack(file, unsigned(track));
}

// The locale of this process for the life of the object; the tool sorts by its collation.
class DefaultLocale {
public:
    // was_ is built before this body runs, and a default-built QLocale is the default of that
    // moment, so it keeps the locale the destructor puts back.
    explicit DefaultLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~DefaultLocale() { QLocale::setDefault(was_); }

private:
    QLocale was_;
};

} // namespace

class TestPlaylists : public QObject {
    Q_OBJECT

private slots:
    void sortsByEveryKeyFamily_data();
    void sortsByEveryKeyFamily();
    void sortsTextByTheLocale_data();
    void sortsTextByTheLocale();
    void onePerFolderWithRelativeEntries();
    void perAlbumAndNaming();
    void largePlaylistComparedToTheLastByte_data();
    void largePlaylistComparedToTheLastByte();
    void entriesOutsideTheFolderStayAbsolute();
};

void TestPlaylists::sortsByEveryKeyFamily_data() {
    QTest::addColumn<QStringList>("sort");
    QTest::addColumn<QStringList>("order");
    // a: track 2 "beta" mp3, b: track 10 "Alpha" flac (largest), c: track 2 "alpha" ogg
    QTest::newRow("track, ties by path")
        << QStringList{"--sort", "track"} << QStringList{"a.mp3", "c.ogg", "b.flac"};
    // Descending turns the track order round, b's 10 first, but the a/c tie on track 2 still goes
    // by path in rising order.
    QTest::newRow("track descending, ties still by path")
        << QStringList{"--sort", "track", "--sortdesc"} << QStringList{"b.flac", "a.mp3", "c.ogg"};
    QTest::newRow("track by the window's name for it")
        << QStringList{"--sort", "tracknumber"} << QStringList{"a.mp3", "c.ogg", "b.flac"};
    // All three share album "Al", so the order comes from the track key alone: b with 10 first,
    // then the a/c tie by path.
    QTest::newRow("then track by the window's name for it")
        << QStringList{"--sort", "album", "--sort+", "tracknumber", "--sortdesc"}
        << QStringList{"b.flac", "a.mp3", "c.ogg"};
    // "alpha" (c) and "Alpha" (b) tie once case is ignored, and track breaks the tie: c's 2 before
    // b's 10. "beta" (a) comes last.
    QTest::newRow("title ignores case, then track")
        << QStringList{"--sort", "title", "--sort+", "track"}
        << QStringList{"c.ogg", "b.flac", "a.mp3"};
    QTest::newRow("size") << QStringList{"--sort", "size"}
                          << QStringList{"c.ogg", "a.mp3", "b.flac"};
    // flac, mp3, ogg in rising order of the extension text.
    QTest::newRow("extension") << QStringList{"--sort", "extension"}
                               << QStringList{"b.flac", "a.mp3", "c.ogg"};
    QTest::newRow("format") << QStringList{"--sort", "format", "--sortdesc"}
                            << QStringList{"c.ogg", "a.mp3", "b.flac"};
    QTest::newRow("samplerate then name") << QStringList{"--sort", "samplerate", "--sort+", "name"}
                                          << QStringList{"a.mp3", "b.flac", "c.ogg"};
    // The access times set below are c at now-30, b at now-20 and a at now-10, so the oldest
    // access comes first.
    QTest::newRow("time_access") << QStringList{"--sort", "time_access"}
                                 << QStringList{"c.ogg", "b.flac", "a.mp3"};
    // b alone is given mode 0666 below, and it comes first when sorting descending.
    QTest::newRow("attrib") << QStringList{"--sort", "attrib", "--sortdesc"}
                            << QStringList{"b.flac", "a.mp3", "c.ogg"};
}

void TestPlaylists::sortsByEveryKeyFamily() {
    QFETCH(QStringList, sort);
    QFETCH(QStringList, order);
    Scratch s;
    const QString a = s.add("mp3", "a.mp3"), b = s.add("flac", "b.flac"), c = s.add("ogg", "c.ogg");
    Tag(a, "X", "Al", "beta", 2);
    Tag(b, "X", "Al", "Alpha", 10);
    Tag(c, "X", "Al", "alpha", 2);
    ::chmod(b.toLocal8Bit().constData(), 0666);
    // Access times in a known order: c, then b, then a; all recent and after the last change,
    // so that reading the files does not move them.
    const time_t now = ::time(nullptr);
    for (const auto& [file, t] : {std::pair{c, 30}, std::pair{b, 20}, std::pair{a, 10}}) {
        // times[0] is the access time and times[1] the modification time, as utimensat takes them.
        // For c that is an access time of now-30 and a change time of now-3600.
        const struct timespec times[2] = {{now - t, 0}, {now - 3600, 0}};
        ::utimensat(AT_FDCWD, file.toLocal8Bit().constData(), times, 0);
    }
    // --plname names the single playlist; it lands in the scratch folder as list.m3u, which
    // Entries then reads.
    const RunResult r =
        Run(QStringList{"--oneplaylist", "--plname", "list"} + sort + QStringList{s.path()});
    QVERIFY2(r.status == 0, r.err.c_str());
    QCOMPARE(Entries(s.path("list.m3u")), order);
}

// Set explicitly: the tests may run under the C locale, which sorts by code points.
void TestPlaylists::sortsTextByTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("names");   // of the files, each with the artist below
    QTest::addColumn<QStringList>("artists"); //
    QTest::addColumn<QStringList>("order");
    const QStringList abcd = {"a.mp3", "b.mp3", "c.mp3", "d.mp3"};
    QTest::newRow("accents sort with their letters")
        << "en_US"
        << "artist" << abcd << QStringList{"The Night Owls", "Kōjō Sound", "Élodie Brûlé", "Abba"}
        << QStringList{"d.mp3", "c.mp3", "b.mp3", "a.mp3"};
    // a, b, c and d hold Élodie, elodie, élodie and Elodie. The unaccented b and d come first,
    // their case tie broken by path, then the accented a and c by path.
    QTest::newRow("case ties, accents do not")
        << "en_US"
        << "artist" << abcd << QStringList{"Élodie", "elodie", "élodie", "Elodie"}
        << QStringList{"b.mp3", "d.mp3", "a.mp3", "c.mp3"};
    // Swedish puts Å and Ö after Z, in that order: Oasis (c), Zappa (b), Åsa (d), Östen (a).
    QTest::newRow("Swedish letters after Z")
        << "sv_SE"
        << "artist" << abcd << QStringList{"Östen", "Zappa", "Oasis", "Åsa"}
        << QStringList{"c.mp3", "b.mp3", "d.mp3", "a.mp3"};
    // English sorts Å and Ö with A and O: Åsa (d), Oasis (c), Östen (a), Zappa (b).
    QTest::newRow("the same letters in English")
        << "en_US"
        << "artist" << abcd << QStringList{"Östen", "Zappa", "Oasis", "Åsa"}
        << QStringList{"d.mp3", "c.mp3", "a.mp3", "b.mp3"};
    // Numbers sort by value, so 10 comes after 2. "Song 2.mp3" comes before "song 2.mp3" because
    // ties go by path, where 'S' comes before 's'.
    QTest::newRow("numbers in names by value, case ties by path")
        << "en_US"
        << "name" << QStringList{"Song 10.mp3", "song 2.mp3", "Song 1.mp3", "Song 2.mp3"}
        << QStringList{"X", "X", "X", "X"}
        << QStringList{"Song 1.mp3", "Song 2.mp3", "song 2.mp3", "Song 10.mp3"};
}

void TestPlaylists::sortsTextByTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(QStringList, names);
    QFETCH(QStringList, artists);
    QFETCH(QStringList, order);
    Scratch s;
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(Run({"--artist", artists[i], s.add("mp3", names[i])}).status, 0);
    // The locale is set only after the tagging runs and holds until the function returns, so only
    // the playlist run sorts under it.
    const DefaultLocale in(locale);
    const RunResult r = Run({"--oneplaylist", "--plname", "list", "--sort", key, s.path()});
    QVERIFY2(r.status == 0, r.err.c_str());
    QCOMPARE(Entries(s.path("list.m3u")), order);
}

void TestPlaylists::onePerFolderWithRelativeEntries() {
    Scratch s;
    const QString a = s.add("mp3", "one/01.mp3"), b = s.add("ogg", "one/02.ogg");
    const QString c = s.add("mp3", "two/deep/03.mp3");
    Tag(a, "Band", "First", "A", 1);
    Tag(b, "Band", "First", "B", 2);
    Tag(c, "Solo", "Second", "C", 1);
    RunResult r = Run({"--playlist", "--sort", "track", "--recursive", s.path()});
    QVERIFY2(r.status == 0, r.err.c_str());
    // Each folder gets its own playlist, named "artist - album" from the tags, with entries
    // relative to that folder.
    QCOMPARE(Entries(s.path("one/Band - First.m3u")), (QStringList{"01.mp3", "02.ogg"}));
    QCOMPARE(Entries(s.path("two/deep/Solo - Second.m3u")), QStringList{"03.mp3"});
    const QString text = QString::fromUtf8(ReadAll(s.path("one/Band - First.m3u")));
    // The #EXTINF line ends with "artist - title", here "Band - A".
    QVERIFY2(text.startsWith("#EXTM3U\n#EXTINF:") && text.contains(",Band - A\n01.mp3\n"),
             qPrintable(text));
    // Made again from the same files, the playlists stay as they are.
    r = Run({"--playlist", "--sort", "track", "--recursive", s.path()});
    QVERIFY(r.out.find("2 playlists: 0 changed, 2 unchanged, 0 failed") != std::string::npos);
    // A file that cannot be read is a failed file, not a failed playlist.
    r = Run({"--playlist", "--sort", "track", a, b, s.path("one/missing.mp3")});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.out.find("1 playlist: 0 changed, 1 unchanged, 0 failed; 1 file failed\n") !=
                 std::string::npos,
             r.out.c_str());
}

void TestPlaylists::perAlbumAndNaming() {
    Scratch s;
    const QString a = s.add("mp3", "in/a.mp3"), b = s.add("ogg", "in/b.ogg");
    const QString c = s.add("flac", "in/c.flac"), d = s.add("mp3", "in/d.mp3");
    Tag(a, "One", "Hits", "a", 1);
    Tag(b, "Two", "Hits", "b", 2);
    Tag(c, "One", "Solo", "c", 1);
    // d loses its tags, so it has no album and the per-album mode leaves it out.
    Run({"--remove", d});
    QDir().mkpath(s.path("lists"));
    QDir::setCurrent(s.path("lists")); // a playlist job changes into the chosen folder first
    RunResult r = Run({"--playlists", "--sort", "track", s.path("in")});
    QVERIFY2(r.status == 0, r.err.c_str());
    QVERIFY(r.out.find("d.mp3: no album tag, left out") != std::string::npos);
    // Hits has two artists, so its playlist is named for Various Artists. lists is not a parent of
    // in, so the entries stay absolute: "../" is replaced by the scratch path to give them.
    QCOMPARE(Entries(s.path("lists/Various Artists - Hits.m3u")),
             (QStringList{"../in/a.mp3", "../in/b.ogg"}.replaceInStrings("../", s.path() + "/")));
    QCOMPARE(Entries(s.path("lists/One - Solo.m3u")), QStringList{s.path("in/c.flac")});
    r = Run({"--oneplaylist", "--dirname", "--sort", "name", s.path("in")});
    // --dirname names the playlist after the folder "in". One playlist takes all four files, d
    // included, since no album is needed.
    QCOMPARE(Entries(s.path("lists/in.m3u")).size(), 4);
    r = Run({"--oneplaylist", "--plname", "Best/of.m3u", "--sort", "name", a});
    // The '/' in the given name becomes '_', and the ".m3u" already given is not added a second
    // time.
    QCOMPARE(Entries(s.path("lists/Best_of.m3u")), QStringList{a});
}

void TestPlaylists::largePlaylistComparedToTheLastByte_data() {
    QTest::addColumn<qsizetype>("cutAt");     // the saved playlist shortened to this; -1 keeps it
    QTest::addColumn<QByteArray>("appended"); // then this added
    QTest::addColumn<qsizetype>("flipAt");    // and the byte here changed; -1 for none
    QTest::addColumn<bool>("unchanged");
    // The saved playlist is read in pieces of 64 KiB.
    QTest::newRow("as made") << qsizetype(-1) << QByteArray() << qsizetype(-1) << true;
    QTest::newRow("a byte changed in the second piece")
        << qsizetype(-1) << QByteArray() << qsizetype(70'000) << false;
    // The file is cut at exactly 65,536 bytes, so the first piece matches in full and only the
    // shorter length can show the difference.
    QTest::newRow("cut where the first piece ends")
        << qsizetype(65'536) << QByteArray() << qsizetype(-1) << false;
    QTest::newRow("one byte more") << qsizetype(-1) << QByteArray("\n") << qsizetype(-1) << false;
}

void TestPlaylists::largePlaylistComparedToTheLastByte() {
    QFETCH(qsizetype, cutAt);
    QFETCH(QByteArray, appended);
    QFETCH(qsizetype, flipAt);
    QFETCH(bool, unchanged);
    Scratch s;
    // One entry whose #EXTINF line alone is longer than a piece.
    const QString a = s.add("mp3", "a.mp3");
    Run({"--title", QString(100'000, 'x'), a});
    const QStringList make{"--oneplaylist", "--plname", "list", a};
    QCOMPARE(Run(make).status, 0);
    const QByteArray made = ReadAll(s.path("list.m3u"));
    QVERIFY(made.size() > 100'000);
    // Byte 70,000 lies within the 100,000 'x' title, so the flip there makes it 'y'. The ternary
    // also copes with any other byte.
    QByteArray saved = (cutAt < 0 ? made : made.left(cutAt)) + appended;
    if (flipAt >= 0)
        saved[flipAt] = saved[flipAt] == 'x' ? 'y' : 'x';
    s.write("list.m3u", saved);
    const RunResult r = Run(make);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.find(unchanged ? ": unchanged" : ": written, 1 entry") != std::string::npos,
             r.out.c_str());
    // In every row the file ends as first made: left alone when unchanged, written again
    // otherwise.
    QCOMPARE(ReadAll(s.path("list.m3u")), made);
}

void TestPlaylists::entriesOutsideTheFolderStayAbsolute() {
    QCOMPARE(orvo::PlaylistEntry("/m/lists", "/m/lists/a/b.mp3"), std::string("a/b.mp3"));
    // "/m/listsx" begins with the text "/m/lists" but is not inside that folder, so the entry
    // stays absolute.
    QCOMPARE(orvo::PlaylistEntry("/m/lists", "/m/listsx/b.mp3"), std::string("/m/listsx/b.mp3"));
    QCOMPARE(orvo::PlaylistEntry("/m/lists", "/m/b.mp3"), std::string("/m/b.mp3"));
    // Under the root folder the entry drops the leading '/' and becomes relative.
    QCOMPARE(orvo::PlaylistEntry("/", "/b.mp3"), std::string("b.mp3"));
    // A line that begins with # is a comment in a playlist.
    QCOMPARE(orvo::PlaylistEntry("/m", "/m/#1 Hit.mp3"), std::string("./#1 Hit.mp3"));
}

// Each call builds a fresh TestPlaylists on the heap and hands the pointer to the caller.
QObject* MakePlaylistTest() {
    return new TestPlaylists;
}

#include "tst_playlists.moc"
