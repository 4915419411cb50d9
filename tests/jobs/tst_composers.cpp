// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/composers.h"

#include <QTest>

using namespace orvo;

// Lets ControlValues serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(orvo::ControlValues)

class TestComposers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tag_data();
    void tag();
    void rename_data();
    void rename();
    void playlist_data();
    void playlist();
};

void TestComposers::tag_data() {
    QTest::addColumn<ControlValues>("tab");
    // Most option strings open with a blank before the first field or switch; only the mode
    // switches --auto, --remove and --removeid3v2 start without one.
    QTest::addColumn<QString>("expected"); // "STOP" for the scheme message
    QTest::newRow("nothing set") << ControlValues{} << "";
    QTest::newRow("artist only") << ControlValues{{"txtArtist", "Example Artist"}}
                                 << " --artist \"Example Artist\"";
    QTest::newRow("auto with fields")
        << ControlValues{{"chkAuto", 1},       {"txtAlbum", "Live"}, {"txtYear", "1999"},
                         {"cmbGenre", "Rock"}, {"chkCapsFirst", 1},  {"chkTest", 1}}
        << "--auto --album \"Live\" --year \"1999\" --genre \"Rock\" --Caps --test";
    // With removal checked only the removal switch and --test remain; fields, other options and
    // the custom scheme are dropped, so the missing preset does not stop this row.
    QTest::newRow("remove wins") << ControlValues{{"chkRemove", 1},
                                                  {"chkTest", 1},
                                                  {"txtArtist", "x"},
                                                  {"cmbOther", "--y"},
                                                  {"chkCustom", 1}}
                                 << "--remove --test";
    // chkRmvID3v2 replaces --remove rather than adding to it.
    QTest::newRow("both removals give ID3v2")
        << ControlValues{{"chkRemove", 1}, {"chkRmvID3v2", 1}} << "--removeid3v2";
    // A custom scheme with no preset text makes the composer return no value, which tag() maps to
    // "STOP".
    QTest::newRow("custom without scheme stops") << ControlValues{{"chkCustom", 1}} << "STOP";
    // The scheme row writes --auto before --scheme itself, so the result does not depend on
    // chkAuto, as the line-break row below shows.
    QTest::newRow("custom scheme replaces auto")
        << ControlValues{{"chkAuto", 1}, {"chkCustom", 1}, {"cmbPreset", "N - T"}}
        << "--auto --scheme \"N - T\"";
    // Fields come out in a fixed order whatever the insertion order: album, artist, title, year,
    // genre, comment, then the user tags as -t values, first before second.
    QTest::newRow("field order and user tags")
        << ControlValues{{"txtUser2", "B=2"}, {"txtUser1", "A=1"}, {"txtComment", "c"},
                         {"cmbGenre", "g"},   {"txtYear", "y"},    {"txtTitle", "t"},
                         {"txtArtist", "ar"}, {"txtAlbum", "al"}}
        << " --album \"al\" --artist \"ar\" --title \"t\" --year \"y\" --genre \"g\""
           " --comment \"c\" -t \"A=1\" -t \"B=2\"";
    // Switches follow a fixed order too, and the other-options text comes last as typed, its own
    // quotes untouched.
    QTest::newRow("switch order, other last")
        << ControlValues{{"chkTest", 1},      {"chkApe2", 1}, {"chkOldType", 1},
                         {"chkCapsFirst", 1}, {"chkCaps", 1}, {"cmbOther", "--x \"y\""}}
        << " --caps --Caps --oldtype --ape2 --test --x \"y\"";
    // Values reach the tool as typed; only " and the backslashes before it are escaped.
    QTest::newRow("double quote in a value")
        << ControlValues{{"txtTitle", "12\" Mix"}} << " --title \"12\\\" Mix\"";
    // The inner quotes are escaped, so the typed --recursive stays part of the comment value
    // instead of becoming an option.
    QTest::newRow("crafted comment stays one value")
        << ControlValues{{"txtComment", "x\" --recursive \"/other"}}
        << " --comment \"x\\\" --recursive \\\"/other\"";
    QTest::newRow("trailing backslash doubled, inner ones kept")
        << ControlValues{{"txtArtist", "AC\\DC\\"}} << " --artist \"AC\\DC\\\\\"";
    QTest::newRow("line break in a preset scheme becomes a blank")
        << ControlValues{{"chkCustom", 1}, {"cmbPreset", "N - T\n--remove"}}
        << "--auto --scheme \"N - T --remove\"";
    // The CRLF between the two other options becomes one blank.
    QTest::newRow("other options stay options, on one line")
        << ControlValues{{"cmbOther", "--caps\r\n--x \"a b\""}} << " --caps --x \"a b\"";
    // A check box counts only with value 1; 2, the grayed state, adds nothing.
    QTest::newRow("grayed box does not count") << ControlValues{{"chkCaps", 2}} << "";
}

void TestComposers::tag() {
    QFETCH(ControlValues, tab);
    QFETCH(QString, expected);
    const std::optional<QString> options = ComposeTagOptions(tab);
    // value_or turns a missing result into "STOP", so a stop stays distinct from empty options.
    QCOMPARE(options.value_or("STOP"), expected);
}

void TestComposers::rename_data() {
    QTest::addColumn<ControlValues>("tab");
    QTest::addColumn<QString>("expected");
    // With optTag the text of cmbNew becomes the scheme, and the auto and old-scheme controls play
    // no part.
    QTest::newRow("from tag") << ControlValues{{"optTag", true},
                                               {"cmbNew", "N - T"},
                                               {"chkAutoRename", 1},
                                               {"cmbOld", "ignored"}}
                              << "--rentag --scheme \"N - T\"";
    // With optName and chkAutoRename, --autoscheme comes first and no old scheme is written.
    QTest::newRow("auto old scheme")
        << ControlValues{{"optName", true}, {"chkAutoRename", 1}, {"cmbNew", "A - T"}}
        << "--autoscheme --rename \"A - T\"";
    // With chkCustomRename the old scheme from cmbOld follows the new one.
    QTest::newRow("custom old scheme") << ControlValues{{"optName", true},
                                                        {"chkCustomRename", 1},
                                                        {"cmbNew", "N"},
                                                        {"cmbOld", "O"}}
                                       << "--rename \"N\" --scheme \"O\"";
    // An empty cmbNew still gives --scheme "", and the switches follow in the order move, caps,
    // Caps, test, then the other text.
    QTest::newRow("switches and other")
        << ControlValues{{"optTag", true},     {"chkTestRename", 1}, {"chkCapsRenameFirst", 1},
                         {"chkCapsRename", 1}, {"chkMove", 1},       {"cmbOtherRename", "--z"}}
        << "--rentag --scheme \"\" --move --caps --Caps --test --z";
}

void TestComposers::rename() {
    QFETCH(ControlValues, tab);
    QFETCH(QString, expected);
    QCOMPARE(ComposeRenameOptions(tab), expected);
}

void TestComposers::playlist_data() {
    QTest::addColumn<ControlValues>("tab");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("lines");
    // The key "tracknumber" is written as "track", and a custom name goes to --plname. A single
    // playlist in a folder gives two script lines: the first two characters of the path, then a cd
    // into the quoted path.
    QTest::newRow("worked example")
        << ControlValues{{"optOneplaylist", true},     {"txtPath", "D:\\Lists"},
                         {"cmbMethod", "tracknumber"}, {"chkSecond", 1},
                         {"cmbMethod2", "title"},      {"optNameCustom", true},
                         {"txtCustomName", "Best of"}}
        << "--oneplaylist --sort track --sort+ title --plname \"Best of\""
        << QStringList{"D:", "cd \"D:\\Lists\""};
    // One playlist per directory writes no folder lines, and without chkSecond the second key is
    // left out.
    QTest::newRow("per directory ignores the folder")
        << ControlValues{{"optPlaylist", true},
                         {"txtPath", "/lists"},
                         {"cmbMethod", "size"},
                         {"cmbMethod2", "tracknumber"}}
        << "--playlist --sort size" << QStringList{};
    // An empty key still writes --sort and its blank, giving two blanks in a row. Only the
    // lowercase "tracknumber" is mapped, so "Tracknumber" stays as typed, and with no folder there
    // are no script lines.
    QTest::newRow("empty folder, empty key, typed Tracknumber")
        << ControlValues{{"optPlaylists", true},
                         {"cmbMethod", ""},
                         {"chkSecond", 1},
                         {"cmbMethod2", "Tracknumber"}}
        << "--playlists --sort  --sort+ Tracknumber" << QStringList{};
    // --sortdesc follows the key, and --dirname comes before the other text. In the cd line %
    // becomes %%, while the first line is just "/m".
    QTest::newRow("dirname after sortdesc, before other")
        << ControlValues{{"optPlaylists", true}, {"txtPath", "/music/100% Hits"},
                         {"cmbMethod", "year"},  {"chkSortDesc", 1},
                         {"optNameDir", true},   {"cmbOtherPl", "--x"}}
        << "--playlists --sort year --sortdesc --dirname --x"
        << QStringList{"/m", "cd \"/music/100%% Hits\""};
    // A sort key is written bare, as the list shows it; one that would not reach the tool as
    // one word is quoted, and the custom name is a value like any other.
    QTest::newRow("typed key with a blank, quoted name")
        << ControlValues{{"optOneplaylist", true}, {"cmbMethod", "title /other"},
                         {"chkSecond", 1},         {"cmbMethod2", "a\"b"},
                         {"optNameCustom", true},  {"txtCustomName", "Best \"of\""}}
        << "--oneplaylist --sort \"title /other\" --sort+ \"a\\\"b\" --plname \"Best \\\"of\\\"\""
        << QStringList{};
}

void TestComposers::playlist() {
    QFETCH(ControlValues, tab);
    QFETCH(QString, expected);
    QFETCH(QStringList, lines);
    // options holds the text of the options file; folderChangeLines holds the script lines that
    // come before the tool's call.
    const PlaylistOptions result = ComposePlaylistOptions(tab);
    QCOMPARE(result.options, expected);
    QCOMPARE(result.folderChangeLines, lines);
}

QTEST_GUILESS_MAIN(TestComposers)
#include "tst_composers.moc"
