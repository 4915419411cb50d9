// SPDX-License-Identifier: GPL-3.0-or-later
// What each format shows and which tags it gets, keeps in step and loses on removal.
#include <QTest>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>
#include <taglib/wavpackfile.h>

#include "tests/tool/toolfixture.h"

using namespace orvotest;

namespace {

// The lines of the tag view that name a format or a tag: "  MP3, 0:01, ..." and "  ID3v1:".
QStringList Heads(const std::string& out) {
    QStringList heads;
    for (const QString& line : QString::fromStdString(out).split('\n'))
        if (line.startsWith("  ") && !line.startsWith("    "))
            heads << line.mid(2).section(',', 0, 0);
    return heads;
}

// Gives the file an ID3v1 tag beside whatever it holds, as other programs do.
void AddId3v1(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    if (path.endsWith(".wv")) {
        TagLib::WavPack::File f(name.constData());
        f.ID3v1Tag(true)->setTitle("old");
        f.save();
    } else {
        TagLib::MPEG::File f(name.constData());
        f.ID3v1Tag(true)->setTitle("old");
        f.save(TagLib::MPEG::File::ID3v1);
    }
}

} // namespace

class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void tagsOfEachFormat_data();
    void tagsOfEachFormat();
};

void TestFormats::tagsOfEachFormat_data() {
    QTest::addColumn<QString>("ext");       // of the fixture
    QTest::addColumn<QString>("name");      // of the copy
    QTest::addColumn<bool>("id3v1");        // the file has an ID3v1 tag before
    QTest::addColumn<QStringList>("args");  // besides --artist
    QTest::addColumn<QStringList>("heads"); // of the view after the change
    QTest::newRow("MP3") << "mp3"
                         << "a.mp3" << true << QStringList{}
                         << QStringList{"MP3", "ID3v2.4:", "ID3v1:"};
    QTest::newRow("MP3 named .mp2")
        << "mp3"
        << "a.mp2" << false << QStringList{"--oldtype"} << QStringList{"MP3", "ID3v2.3:"};
    QTest::newRow("Ogg Vorbis") << "ogg"
                                << "a.ogg" << false << QStringList{}
                                << QStringList{"Ogg Vorbis", "Vorbis comment:"};
    QTest::newRow("FLAC") << "flac"
                          << "a.flac" << false << QStringList{}
                          << QStringList{"FLAC", "Vorbis comment:"};
    QTest::newRow("Musepack") << "mpc"
                              << "a.mpc" << false << QStringList{}
                              << QStringList{"Musepack", "ID3v1:"};
    QTest::newRow("Musepack, --ape2")
        << "mpc"
        << "a.mp+" << false << QStringList{"--ape2"} << QStringList{"Musepack", "APEv2:"};
    QTest::newRow("WavPack") << "wv"
                             << "a.wv" << true << QStringList{}
                             << QStringList{"WavPack", "APEv2:", "ID3v1:"};
    QTest::newRow("Monkey's Audio")
        << "ape"
        << "a.ape" << false << QStringList{} << QStringList{"Monkey's Audio", "APEv2:"};
}

void TestFormats::tagsOfEachFormat() {
    QFETCH(QString, ext);
    QFETCH(QString, name);
    QFETCH(bool, id3v1);
    QFETCH(QStringList, args);
    QFETCH(QStringList, heads);
    Scratch s;
    const QString f = s.add(ext, name);
    if (id3v1)
        AddId3v1(f);
    RunResult r = Run(QStringList{"--artist", "Someone"} << args << f);
    QVERIFY2(r.status == 0, r.err.c_str());
    r = Run({f});
    QCOMPARE(Heads(r.out), heads);
    // Every tag holds the field: the main one from the change, the others kept in step.
    QCOMPARE(QString::fromStdString(r.out).count("ARTIST: Someone"), heads.size() - 1);
    r = Run({"--remove", f});
    QCOMPARE(r.status, 0);
    QStringList removed;
    for (const QString& head : heads.mid(1))
        removed << "  removed: " + head.chopped(1) + " tag";
    QCOMPARE(QString::fromStdString(r.out).split('\n').mid(1, removed.size()), removed);
    QCOMPARE(Heads(Run({f}).out), QStringList({heads.front(), "no tags"}));
}

QObject* MakeFormatTest() {
    return new TestFormats;
}

#include "tst_formats.moc"
