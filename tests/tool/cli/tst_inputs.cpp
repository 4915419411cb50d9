// SPDX-License-Identifier: GPL-3.0-or-later
// The files a command line gives: folders read through --recursive, links, and files given twice.
#include <QTest>

#include <unistd.h>

#include "tests/tool/toolfixture.h"
#include "tool/cli/inputs.h"

using namespace orvotest;

// Each data row builds links in a fresh scratch folder and hands the named inputs to CollectInputs
// with subfolders, or runs the program on one file named five ways.
class TestInputs : public QObject {
    Q_OBJECT

private slots:
    void recursionStaysInside_data();
    void recursionStaysInside();
    void sameFileIsHandledOnce_data();
    void sameFileIsHandledOnce();
};

void TestInputs::recursionStaysInside_data() {
    // Each entry splits at '>': the part before it is the link's path under the scratch folder,
    // the part after it is the target, which is stored as given and so resolves from the link's
    // own folder.
    QTest::addColumn<QStringList>("links"); // "LINK>TARGET", relative to the scratch folder
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("files");
    // A walk of "album" is expected to list the top file before those of its subfolder.
    const QStringList album = {"album/01.mp3", "album/sub/02.ogg"};
    QTest::newRow("link to a folder elsewhere")
        << QStringList{"album/sub/more>../../elsewhere"} << QStringList{"album"} << album;
    // album/sub/next leads to elsewhere and elsewhere/back leads to album, yet each real file
    // appears once and none appears under a link's path, so the walk follows neither link.
    QTest::newRow("link loop between two folders")
        << QStringList{"album/sub/next>../../elsewhere", "elsewhere/back>../album"}
        << QStringList{"album", "elsewhere"} << album + QStringList{"elsewhere/03.flac"};
    // A link to a file is listed under its own name even though its target lies outside the named
    // folder.
    QTest::newRow("linked file inside is taken")
        << QStringList{"album/sub/04.mp3>../../elsewhere/03.flac"} << QStringList{"album"}
        << album + QStringList{"album/sub/04.mp3"};
    // A folder named through a link keeps the link's path in every listed file.
    QTest::newRow("folder named through a link")
        << QStringList{"named>album"} << QStringList{"named"}
        << QStringList{"named/01.mp3", "named/sub/02.ogg"};
    // album/sub is named first, so 02.ogg keeps that first place and the walk of album adds only
    // 01.mp3.
    QTest::newRow("folder named again inside another")
        << QStringList{} << QStringList{"album/sub", "album"}
        << QStringList{"album/sub/02.ogg", "album/01.mp3"};
}

void TestInputs::recursionStaysInside() {
    QFETCH(QStringList, links);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, files);
    Scratch s;
    s.add("mp3", "album/01.mp3");
    s.add("ogg", "album/sub/02.ogg");
    s.add("flac", "elsewhere/03.flac");
    for (const QString& link : links)
        QVERIFY(QFile::link(link.section('>', 1), s.path(link.section('>', 0, 0))));
    std::vector<std::string> words;
    for (const QString& input : inputs)
        words.push_back(input.toStdString());
    const orvo::InputList list = orvo::CollectInputs(words, orvo::FolderDepth::WithSubfolders);
    QStringList got;
    for (const std::string& f : list.files)
        got << QString::fromStdString(f);
    QCOMPARE(got, files);
    // Links left out are not counted as failures.
    QVERIFY(list.failures.empty());
}

void TestInputs::sameFileIsHandledOnce_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("summary");
    QTest::newRow("tagging") << QStringList{"--artist", "X"}
                             << "1 file: 1 changed, 0 unchanged, 0 failed";
    QTest::newRow("renaming") << QStringList{"--rename", "T - N", "--scheme", "N - T"}
                              << "1 file: 1 changed, 0 unchanged, 0 failed";
    QTest::newRow("playlist") << QStringList{"--oneplaylist", "--plname", "list"}
                              << "list.m3u: written, 1 entry";
}

// Given by its path twice, by another path to it, through a symbolic and a hard link.
void TestInputs::sameFileIsHandledOnce() {
    QFETCH(QStringList, args);
    QFETCH(QString, summary);
    Scratch s;
    const QString f = s.add("mp3", "01 - Song.mp3");
    QDir().mkpath(s.path("links"));
    QVERIFY(QFile::link("../01 - Song.mp3", s.path("links/soft.mp3")));
    // ::link makes a hard link and returns 0 on success: a second path to the same inode, which a
    // comparison of paths alone would not catch.
    QCOMPARE(::link(qPrintable(f), qPrintable(s.path("links/hard.mp3"))), 0);
    const RunResult r =
        Run(args + QStringList{f, f, "./01 - Song.mp3", "links/soft.mp3", "links/hard.mp3"});
    QVERIFY2(r.status == 0, r.err.c_str());
    const QString out = QString::fromStdString(r.out);
    QVERIFY2(out.contains(summary), r.out.c_str());
    // Five names reach one file: the first is handled and each of the other four is reported as
    // left out.
    QCOMPARE(out.count(", left out\n"), 4);
    // The hard link is reported against the path first given, in the form Shown gives it.
    QVERIFY2(out.contains("links/hard.mp3: the same file as " + Shown(f)), r.out.c_str());
}

QObject* MakeInputTest() {
    return new TestInputs;
}

#include "tst_inputs.moc"
