// SPDX-License-Identifier: GPL-3.0-or-later
// MP4 files whose atoms do not fit: a size larger than the atom's parent or the file, a table
// that claims more entries than it holds, containers nested without end. TagLib trusts all of
// them; orvo leaves such a file alone, in every mode, before TagLib reads it.
#include <QTest>

#include <QtEndian>

#include "tests/tool/audio/containerbytes.h"
#include "tests/tool/toolfixture.h"
#include "tool/audio/mp4atoms.h"
#include "tool/tags/audiofile.h"

using namespace orvotest;

namespace {

// An atom whose size is given as 64 bits after the type.
QByteArray Atom64(const char* type, const QByteArray& payload) {
    QByteArray size(8, '\0');
    qToBigEndian(quint64(payload.size() + 16), size.data());
    return Be32Bytes(1) + QByteArray(type, 4) + size + payload;
}

// A chunk-offset table: version and flags, the count it claims, and the entries it holds.
QByteArray ChunkTable(const char* type, quint32 claimed, int held) {
    const int entry = QByteArray(type) == "co64" ? 8 : 4;
    return Mp4Atom(type, QByteArray(4, '\0') + Be32Bytes(claimed) + QByteArray(held * entry, '\0'));
}

QByteArray Ftyp() {
    return Mp4Atom("ftyp", QByteArray("M4A \0\0\0\0M4A mp42isom", 20));
}

QByteArray Mvhd() {
    QByteArray mvhd(100, '\0');
    qToBigEndian(quint32(1000), mvhd.data() + 12); // time scale
    qToBigEndian(quint32(1000), mvhd.data() + 16); // duration
    return Mp4Atom("mvhd", mvhd);
}

QByteArray Samples() {
    QByteArray samples;
    for (int i = 0; i < 1000; ++i)
        samples += char(i * 7);
    return samples;
}

QByteArray Ilst() {
    const QByteArray data = Mp4Atom("data", Be32Bytes(1) + QByteArray(4, '\0') + "Title");
    return Mp4Atom("ilst", Mp4Atom("\xA9nam", data));
}

// A track whose sample table is `table`, and a tag.
QByteArray Moov(const QByteArray& table, bool fullMeta = true) {
    const QByteArray hdlr = Mp4Atom("hdlr", QByteArray(8, '\0') + "mdirappl" + QByteArray(9, '\0'));
    const QByteArray meta =
        Mp4Atom("meta", (fullMeta ? QByteArray(4, '\0') : QByteArray()) + hdlr + Ilst());
    const QByteArray trak =
        Mp4Atom("trak", Mp4Atom("mdia", Mp4Atom("minf", Mp4Atom("stbl", table))));
    return Mp4Atom("moov", Mvhd() + trak + Mp4Atom("udta", meta));
}

// A whole file: its one chunk offset points at the samples.
QByteArray GoodMp4(bool fullMeta = true) {
    const int moovSize = Moov(ChunkTable("stco", 1, 1), fullMeta).size();
    const QByteArray stco = Mp4Atom("stco", QByteArray(4, '\0') + Be32Bytes(1) +
                                                Be32Bytes(quint32(Ftyp().size() + moovSize + 8)));
    return Ftyp() + Moov(stco, fullMeta) + Mp4Atom("mdat", Samples());
}

// Containers nested `depth` deep in moov.
QByteArray Nested(int depth) {
    QByteArray inner = Mp4Atom("free", QByteArray(4, '\0'));
    for (int i = 0; i < depth; ++i)
        inner = Mp4Atom("udta", inner);
    return Ftyp() + Mp4Atom("moov", inner) + Mp4Atom("mdat", Samples());
}

// A file of about 2 KB whose chunk-offset table claims 2^30 entries: TagLib would loop over
// them for minutes when it moves the audio.
QByteArray HugeChunkCount() {
    QByteArray f = Ftyp() + Moov(ChunkTable("stco", 1u << 30, 1)) + Mp4Atom("mdat", Samples());
    return f + Mp4Atom("free", QByteArray(2048 - f.size() - 8, '\0'));
}

// The tag's atom claims 64 bytes more than moov holds; the file has them (mdat follows).
QByteArray AtomLargerThanItsParent() {
    QByteArray f = GoodMp4();
    const int udta = f.indexOf("udta") - 4;
    qToBigEndian(qFromBigEndian<quint32>(f.constData() + udta) + 64, f.data() + udta);
    return f;
}

} // namespace

class TestMp4Atoms : public QObject {
    Q_OBJECT

private slots:
    void judgesEveryAtomByItsParent_data();
    void judgesEveryAtomByItsParent();
    void leavesCraftedFilesAlone_data();
    void leavesCraftedFilesAlone();
    void tagsAFileWhoseAtomsFit();
};

void TestMp4Atoms::judgesEveryAtomByItsParent_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fits");
    const QByteArray good = GoodMp4();
    QTest::newRow("a whole file") << good << true;
    QTest::newRow("a meta atom without version, as QuickTime writes") << GoodMp4(false) << true;
    QTest::newRow("a 64-bit size") << Ftyp() + Moov({}) + Atom64("mdat", Samples()) << true;
    QTest::newRow("size 0: the last atom runs to the end")
        << Ftyp() + Moov({}) + Be32Bytes(0) + "mdat" + Samples() << true;
    QTest::newRow("fewer than 8 bytes left over") << good + "abc" << true;
    QTest::newRow("an atom larger than its parent") << AtomLargerThanItsParent() << false;
    QByteArray pastEnd = good;
    qToBigEndian(quint32(Samples().size() + 9), pastEnd.data() + pastEnd.indexOf("mdat") - 4);
    QTest::newRow("an atom larger than the file") << pastEnd << false;
    QTest::newRow("size 0 inside a parent that ends before the file")
        << Ftyp() + Mp4Atom("moov", Be32Bytes(0) + "udta") + Mp4Atom("mdat", Samples()) << false;
    QTest::newRow("a size smaller than the header")
        << Ftyp() + Be32Bytes(4) + "free" + Mp4Atom("mdat", Samples()) << false;
    QTest::newRow("a 64-bit size cut off by the end")
        << Ftyp() + Be32Bytes(1) + "mdat1234" << false;
    QTest::newRow("stco claims more entries than it holds")
        << Ftyp() + Moov(ChunkTable("stco", 3, 2)) << false;
    QTest::newRow("co64 claims more entries than it holds")
        << Ftyp() + Moov(ChunkTable("co64", 0xFFFFFFFF, 1)) << false;
    QTest::newRow("a chunk table without room for its count")
        << Ftyp() + Moov(Mp4Atom("stco", QByteArray(6, '\0'))) << false;
    QTest::newRow("co64 holding all it claims") << Ftyp() + Moov(ChunkTable("co64", 5, 5)) << true;
    QTest::newRow("containers 16 deep") << Nested(15) << true;
    QTest::newRow("containers 20 deep") << Nested(20) << false;
    QTest::newRow("the crafted 2 KB file") << HugeChunkCount() << false;
}

void TestMp4Atoms::judgesEveryAtomByItsParent() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fits);
    QCOMPARE(orvo::Mp4AtomsFit(BytesOf(bytes)), fits);
}

void TestMp4Atoms::leavesCraftedFilesAlone_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("args");
    const QList<QPair<const char*, QStringList>> modes = {
        {"show", {}},
        {"tag in memory", {"--artist", "X", "--comment", QString(3000, 'c')}},
        {"tag through pieces", {"--artist", "X", "--comment", QString(3000, 'c'), "PIECES"}},
        {"remove", {"--remove"}},
    };
    for (const auto& [mode, args] : modes) {
        QTest::addRow("huge chunk count, %s", mode) << HugeChunkCount() << args;
        QTest::addRow("atom larger than its parent, %s", mode) << AtomLargerThanItsParent() << args;
    }
}

// A comment that grows moov makes TagLib move the audio and rewrite every chunk offset: with
// 2^30 of them claimed, this run would not end for minutes; now it ends with the file named.
void TestMp4Atoms::leavesCraftedFilesAlone() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, args);
    Scratch s;
    s.write("a.m4a", bytes);
    const bool pieces = args.removeAll("PIECES") > 0;
    SetInMemoryLimit(pieces ? 0 : 1LL << 20);
    const RunResult r = Run(args << s.path("a.m4a"));
    SetInMemoryLimit(1LL << 20);
    QCOMPARE(r.status, 1);
    QCOMPARE(QString::fromStdString(r.err),
             "orvo: " + Shown(s.path("a.m4a")) + ": " + orvo::kMp4AtomsDoNotFit + "\n");
    QCOMPARE(ReadAll(s.path("a.m4a")), bytes);
    QCOMPARE(QDir(s.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The same file with its sizes and counts whole is tagged either way, and its chunk offset
// follows the samples.
void TestMp4Atoms::tagsAFileWhoseAtomsFit() {
    for (const bool pieces : {false, true}) {
        Scratch s;
        s.write("a.m4a", GoodMp4());
        SetInMemoryLimit(pieces ? 0 : 1LL << 20);
        const RunResult r =
            Run({"--artist", "X", "--comment", QString(3000, 'c'), s.path("a.m4a")});
        SetInMemoryLimit(1LL << 20);
        QVERIFY2(r.status == 0, r.err.c_str());
        QCOMPARE(TagField(s.path("a.m4a"), "ARTIST"), QString("X"));
        const QByteArray after = ReadAll(s.path("a.m4a"));
        QVERIFY(orvo::Mp4AtomsFit(BytesOf(after)));
        const int stco = after.indexOf("stco");
        const quint32 offset = qFromBigEndian<quint32>(after.constData() + stco + 12);
        QCOMPARE(after.mid(int(offset), Samples().size()), Samples());
    }
}

QObject* MakeMp4AtomTest() {
    return new TestMp4Atoms;
}

#include "tst_mp4atoms.moc"
