// Schemes: reading fields out of names, detecting the scheme, building names; text rules.
#include <QTest>

#include "tool/names/scheme.h"
#include "tool/names/textcase.h"

namespace {

// "A=Artist;T=Title" for comparing fields in one text.
QString Show(const orvo::Fields& fields) {
    // Letters come out in the order Fields gives them; every expected string in the rows lists its
    // letters alphabetically, as in "A=Ar;C=note;G=Rock;L=Al;N=7;T=Ti;Y=1999", so the rows only
    // pass if Fields iterates in that order.
    QStringList parts;
    for (const auto& [letter, value] : fields)
        parts << QString(QChar(letter)) + "=" + value;
    return parts.join(';');
}

} // namespace

// A data-driven Qt test: each function ending in _data adds columns and named rows, and QTest runs
// the slot of the same name once per row, with QFETCH reading that row's values.
class TestSchemes : public QObject {
    Q_OBJECT

private slots:
    void matchesNames_data();
    void matchesNames();
    void detectsCommonSchemes_data();
    void detectsCommonSchemes();
    void formatsNames();
    void capitalizes_data();
    void capitalizes();
    void cleansNameParts();
};

void TestSchemes::matchesNames_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("stemPath");
    QTest::addColumn<QString>("fields"); // empty: no match
    QTest::newRow("track artist title") << "N - A - T"
                                        << "/m/01 - Artist - Title"
                                        << "A=Artist;N=01;T=Title";
    QTest::newRow("last field takes the rest") << "A - T"
                                               << "/m/Artist - Title - Live"
                                               << "A=Artist;T=Title - Live";
    QTest::newRow("track must be digits") << "N - T"
                                          << "/m/Intro - Title"
                                          << "";
    // X matches "cd1" but gives no field, so only N and T are shown.
    QTest::newRow("disregarded part") << "X_N_T"
                                      << "/m/cd1_03_Song"
                                      << "N=03;T=Song";
    QTest::newRow("all letters") << "A - L (Y) N. T [G] C"
                                 << "/m/Ar - Al (1999) 7. Ti [Rock] note"
                                 << "A=Ar;C=note;G=Rock;L=Al;N=7;T=Ti;Y=1999";
    // Each slash in the scheme takes one folder above the stem: "A/L" reads "Artist" and "Album"
    // from the last two folders of "/music/Artist/Album".
    QTest::newRow("folders above") << "A/L/N - T"
                                   << "/music/Artist/Album/01 - Title"
                                   << "A=Artist;L=Album;N=01;T=Title";
    QTest::newRow("literal text must match") << "N - T"
                                             << "/m/01 _ Title"
                                             << "";
    QTest::newRow("empty field does not fit") << "A - T"
                                              << "/m/ - Title"
                                              << "";
    // A letter used twice must read the same text both times; the next row gives "Bo" and "Al" and
    // so has no match.
    QTest::newRow("letter twice reads the same") << "A - T (A)"
                                                 << "/m/Bo - Song (Bo)"
                                                 << "A=Bo;T=Song";
    QTest::newRow("letter twice must agree") << "A - T (A)"
                                             << "/m/Bo - Song (Al)"
                                             << "";
    // The dot and the star must appear as themselves in the name, not as a pattern.
    QTest::newRow("regex characters are literal") << "N.*T"
                                                  << "/m/01.*Song"
                                                  << "N=01;T=Song";
    // The separator is one character above U+FFFF, two UTF-16 units in the QString scheme and four
    // bytes in the UTF-8 path, and must still match as one separator.
    QTest::newRow("separator beyond the BMP") << "A 😀 T"
                                              << "/m/Band 😀 Song"
                                              << "A=Band;T=Song";
    // The 0 after the second N is literal text: "(010)" reads N as 01, agreeing with the first N,
    // and the trailing 0 matches the literal.
    QTest::newRow("digit after a repeated letter") << "N - T (N0)"
                                                   << "/m/01 - Song (010)"
                                                   << "N=01;T=Song";
}

void TestSchemes::matchesNames() {
    QFETCH(QString, scheme);
    QFETCH(QString, stemPath);
    QFETCH(QString, fields);
    // The stem path goes in as UTF-8 through toStdString; a failed match gives an empty optional,
    // shown as an empty QString, which compares equal to an empty expected row.
    const auto m = orvo::NameParser(scheme).match(stemPath.toStdString());
    QCOMPARE(m ? Show(*m) : QString(), fields);
}

void TestSchemes::detectsCommonSchemes_data() {
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("scheme"); // empty: nothing fits
    QTest::addColumn<QString>("fields");
    QTest::newRow("N - A - T") << "01 - Artist - Title"
                               << "N - A - T"
                               << "A=Artist;N=01;T=Title";
    QTest::newRow("A - N - T") << "Artist - 01 - Title"
                               << "A - N - T"
                               << "A=Artist;N=01;T=Title";
    QTest::newRow("A - L - N - T") << "Ar - Al - 02 - Ti"
                                   << "A - L - N - T"
                                   << "A=Ar;L=Al;N=02;T=Ti";
    // A hyphen without blanks around it stays inside the artist; only " - " separates fields.
    QTest::newRow("hyphen inside a name") << "01 - Jay-Z - Song"
                                          << "N - A - T"
                                          << "A=Jay-Z;N=01;T=Song";
    QTest::newRow("N. A - T") << "01. Artist - Title"
                              << "N. A - T"
                              << "A=Artist;N=01;T=Title";
    QTest::newRow("N - T") << "07 - Title"
                           << "N - T"
                           << "N=07;T=Title";
    QTest::newRow("A - T") << "Artist - Title"
                           << "A - T"
                           << "A=Artist;T=Title";
    QTest::newRow("underscores") << "01_-_Artist_-_Title"
                                 << "N_-_A_-_T"
                                 << "A=Artist;N=01;T=Title";
    QTest::newRow("hyphens") << "01-Artist-Title"
                             << "N-A-T"
                             << "A=Artist;N=01;T=Title";
    // With a blank as the only separator, the title takes every word after the track number.
    QTest::newRow("N T") << "03 Title Words"
                         << "N T"
                         << "N=03;T=Title Words";
    // A leading number and a blank, a dot or a dash is the track, never part of the artist.
    QTest::newRow("track, blank, artist - title") << "04 the night owls - city lights"
                                                  << "N A - T"
                                                  << "A=the night owls;N=04;T=city lights";
    QTest::newRow("track, dot, title") << "01.Title"
                                       << "N.T"
                                       << "N=01;T=Title";
    QTest::newRow("track, dot, words") << "12. Song Of Mine"
                                       << "N. T"
                                       << "N=12;T=Song Of Mine";
    QTest::newRow("track, dash, artist - title") << "01 - Artist - Title - Live"
                                                 << "N - A - T"
                                                 << "A=Artist;N=01;T=Title - Live";
    // A two-digit number in front is the track, so the four digits after it are read as the title.
    QTest::newRow("a year as the title") << "01 - 1999"
                                         << "N - T"
                                         << "N=01;T=1999";
    QTest::newRow("a year as the title after the artist") << "Prince - 1999"
                                                          << "A - T"
                                                          << "A=Prince;T=1999";
    // Four digits are a year: no album has a thousand tracks.
    QTest::newRow("year - artist - title") << "1999 - Prince - 1999"
                                           << "Y - A - T"
                                           << "A=Prince;T=1999;Y=1999";
    // Four digits in the middle are not taken as a track, so the scheme falls back to A - T and
    // the title takes the rest.
    QTest::newRow("a year is no track in the middle") << "Prince - 1999 - Party"
                                                      << "A - T"
                                                      << "A=Prince;T=1999 - Party";
    // The digit before the hyphen is read by X and dropped, leaving N=01.
    QTest::newRow("disc-track, title") << "1-01 Title"
                                       << "X-N T"
                                       << "N=01;T=Title";
    QTest::newRow("disc-track - artist - title") << "2-11 - Artist - Title"
                                                 << "X-N - A - T"
                                                 << "A=Artist;N=11;T=Title";
    // The text before the hyphen is not a number, so it is no disc: the hyphen splits artist from
    // title.
    QTest::newRow("an artist's name is no disc") << "Jay-01 Title"
                                                 << "A-T"
                                                 << "A=Jay;T=01 Title";
    QTest::newRow("hyphen inside the artist") << "Jay-Z - Song"
                                              << "A - T"
                                              << "A=Jay-Z;T=Song";
    // Digits run straight into letters, so they are not a track number but part of the artist.
    QTest::newRow("no blank after the number") << "99Luftballons - Nena"
                                               << "A - T"
                                               << "A=99Luftballons;T=Nena";
    // A name with no separator fits none of the schemes, whether it is a number or a word.
    QTest::newRow("track alone") << "07"
                                 << ""
                                 << "";
    QTest::newRow("title alone fits nothing") << "Title"
                                              << ""
                                              << "";
}

void TestSchemes::detectsCommonSchemes() {
    QFETCH(QString, stem);
    QFETCH(QString, scheme);
    QFETCH(QString, fields);
    // Detection is given a whole path under "/music/"; its result carries both the scheme it chose
    // and the fields read with it.
    const auto d = orvo::DetectScheme(("/music/" + stem).toStdString());
    QCOMPARE(d ? d->scheme : QString(), scheme);
    QCOMPARE(d ? Show(d->fields) : QString(), fields);
}

void TestSchemes::formatsNames() {
    // missing is set only when a letter in the scheme has no value, as the last check shows with
    // 'L'.
    char missing = 0;
    const orvo::Fields values = {{'A', "Artist"}, {'N', "01"}, {'T', "Title"}};
    QCOMPARE(*orvo::FormatScheme("N - A - T", values, missing), QString("01 - Artist - Title"));
    // A backslash in the scheme becomes a slash in the name built, so "A\N" gives a folder
    // "Artist" holding "01".
    QCOMPARE(*orvo::FormatScheme("A\\N", values, missing), QString("Artist/01"));
    // L has no value, so no name is built at all rather than one with a gap.
    QVERIFY(!orvo::FormatScheme("A - L", values, missing));
    QCOMPARE(missing, 'L');
}

void TestSchemes::capitalizes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("every");
    QTest::addColumn<QString>("first");
    QTest::newRow("plain") << "the long and winding road"
                           << "The Long And Winding Road"
                           << "The long and winding road";
    QTest::newRow("shouted") << "THE END"
                             << "The End"
                             << "The end";
    // EveryWord starts a new word after "(", "/" and "-"; FirstWord only raises the first letter,
    // which here follows "(".
    QTest::newRow("punctuation starts words") << "(live) ac/dc-cover"
                                              << "(Live) Ac/Dc-Cover"
                                              << "(Live) ac/dc-cover";
    // An apostrophe does not start a word, so "rock'n'roll" gets only its first letter raised.
    QTest::newRow("apostrophe does not") << "rock'n'roll don't"
                                         << "Rock'n'roll Don't"
                                         << "Rock'n'roll don't";
    QTest::newRow("non-ASCII letters") << "élan über"
                                       << "Élan Über"
                                       << "Élan über";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestSchemes::capitalizes() {
    QFETCH(QString, text);
    QFETCH(QString, every);
    QFETCH(QString, first);
    QCOMPARE(orvo::ApplyCapitalize(text, orvo::Capitalize::EveryWord), every);
    QCOMPARE(orvo::ApplyCapitalize(text, orvo::Capitalize::FirstWord), first);
    // None gives the text back as it was, even shouted text.
    QCOMPARE(orvo::ApplyCapitalize(text, orvo::Capitalize::None), text);
}

void TestSchemes::cleansNameParts() {
    // Slash, backslash, newline and each of the characters :?*<>|" become one underscore.
    QCOMPARE(orvo::CleanNamePart("AC/DC"), QString("AC_DC"));
    QCOMPARE(orvo::CleanNamePart("a\\b\nc"), QString("a_b_c"));
    // A part made only of dots turns each dot into an underscore, for two dots or three; a dot
    // inside other text, as in "Mr. X", stays.
    QCOMPARE(orvo::CleanNamePart(".."), QString("__"));
    QCOMPARE(orvo::CleanNamePart("..."), QString("___"));
    QCOMPARE(orvo::CleanNamePart("Mr. X"), QString("Mr. X"));
    QCOMPARE(orvo::CleanNamePart("a:b?c*d<e>f|g\"h"), QString("a_b_c_d_e_f_g_h"));
}

// Called once by main, which owns the object it returns.
QObject* MakeSchemeTest() {
    return new TestSchemes;
}

#include "tst_schemes.moc"
