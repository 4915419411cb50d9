// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the frames of an ID3v2 tag from its bytes, also where they are damaged or hostile:
// nothing is read beyond the tag, and what cannot be read is told.
#include <QTest>

#include <QtEndian>

#include "tests/tool/audio/containerbytes.h"
#include "tool/audio/id3v2.h"

using namespace orvotest;

namespace {

// Splits n into four 7-bit groups, most significant first, so that no byte has its top bit set;
// for example, n = 128 gives 00 00 01 00, and bits above the 28th are lost.
QByteArray Synchsafe(quint32 n) {
    return QByteArray(1, char(n >> 21 & 0x7f)) + char(n >> 14 & 0x7f) + char(n >> 7 & 0x7f) +
           char(n & 0x7f);
}

// Builds a 10-byte ID3v2 header of "ID3", the major version, revision 0, the flags byte and the
// body size as synchsafe, then the body; the size counts only the body, so a 12-byte body gives 00
// 00 00 0C.
QByteArray Tag(int version, char flags, const QByteArray& body) {
    return QByteArray("ID3") + char(version) + '\0' + flags + Synchsafe(quint32(body.size())) +
           body;
}

// An ID3v2.3 frame is a 4-byte id, a plain big-endian 32-bit size, two zero flag bytes and then
// the content, so it takes 10 bytes more than the content.
QByteArray Frame3(const char* id, const QByteArray& content) {
    return QByteArray(id) + Be32Bytes(quint32(content.size())) + QByteArray(2, '\0') + content;
}

// Unlike Frame3, the size is synchsafe and the flags are written big-endian, so flags 0x0003
// become the bytes 00 03.
QByteArray Frame4(const char* id, const QByteArray& content, quint16 flags = 0) {
    QByteArray f(2, '\0');
    qToBigEndian(flags, f.data());
    return QByteArray(id) + Synchsafe(quint32(content.size())) + f + content;
}

// "ID=content" for each frame read, then "cut at ID" where a frame ran past the tag.
QStringList Read(const QByteArray& bytes) {
    // No tag gives the single word "none": there is no "ID3" at the start, the header size is
    // unreadable, or it claims more than the bytes hold.
    const auto tag = orvo::ReadId3v2Frames(BytesOf(bytes));
    if (!tag)
        return {"none"};
    QStringList out;
    for (const orvo::Id3v2Frame& f : tag->frames)
        out << QString::fromStdString(f.id) + "=" +
                   QString::fromLatin1(QByteArray::fromStdString(f.content).toHex()) +
                   (f.packed ? " packed" : "");
    // A damaged name can be empty, as the row for an oversized extended header expects "cut at "
    // alone.
    if (!tag->whole)
        out << "cut at " + QString::fromStdString(tag->damaged);
    return out;
}

} // namespace

class TestId3v2Frames : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheTagHolds_data();
    void readsWhatTheTagHolds();
    void plainTagTakesTheSameRoom();
};

void TestId3v2Frames::readsWhatTheTagHolds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("frames");
    // Both frame rows and tag rows reuse this 12-byte v2.3 TIT2 frame, whose content 00 41 shows
    // as 0041.
    const QByteArray a = Frame3("TIT2", QByteArrayLiteral("\0A"));
    QTest::newRow("no tag") << QByteArray("TAG") << QStringList{"none"};
    // The header claims a 12-byte body; with the 8 audio bytes the test appends, only 10 follow
    // it.
    QTest::newRow("a header that claims more than the file holds")
        << Tag(3, 0, a).left(12) << QStringList{"none"};
    // The first size byte, 0x80, has its top bit set, so the size is no synchsafe number and the
    // whole tag is refused.
    QTest::newRow("a size byte with its top bit set")
        << QByteArray("ID3\3\0\0\x80\0\0\x10", 10) + a << QStringList{"none"};
    // An empty frame is still listed, and the zero padding ends the frames without being reported
    // as damage.
    QTest::newRow("ID3v2.3, a frame of no data, then padding")
        << Tag(3, 0, a + Frame3("MCDI", {}) + a + QByteArray(8, '\0'))
        << QStringList{"TIT2=0041", "MCDI=", "TIT2=0041"};
    // Flag 0x40 marks an extended header; in v2.3, its size of 6 leaves out its own four size
    // bytes, so 10 bytes are skipped before the frame.
    QTest::newRow("ID3v2.3 extended header, its size not counting itself")
        << Tag(3, 0x40, Be32Bytes(6) + QByteArray(6, '\0') + a) << QStringList{"TIT2=0041"};
    QTest::newRow("ID3v2.3 extended header claiming more than the tag")
        << Tag(3, 0x40, Be32Bytes(0xFFFFFFFF) + a) << QStringList{"cut at "};
    // In v2.4, the synchsafe size of 6 covers the whole extended header: 4 size bytes, a flag
    // count of 1 and one flag byte.
    QTest::newRow("ID3v2.4 extended header, its size counting itself")
        << Tag(4, 0x40,
               Synchsafe(6) + QByteArray("\1\0", 2) + Frame4("TIT2", QByteArrayLiteral("\0A")))
        << QStringList{"TIT2=0041"};
    // The frames read so far are kept, and reading stops at the frame whose size runs past the
    // tag.
    QTest::newRow("a frame claiming more than the tag")
        << Tag(3, 0, a + "TALB" + Be32Bytes(0xFFFFFFF0) + QByteArray(2, '\0') + "\0B")
        << QStringList{"TIT2=0041", "cut at TALB"};
    // Three bytes are too few for a frame header, so they end the frames quietly rather than
    // counting as a cut.
    QTest::newRow("a frame header cut by the tag's end")
        << Tag(3, 0, a + "TAL") << QStringList{"TIT2=0041"};
    QTest::newRow("what follows the frames is no frame")
        << Tag(3, 0, a + "junk of another program") << QStringList{"TIT2=0041"};
    // Header flag 0x80 undoes unsynchronisation over the whole body before frames are read: the
    // stored ff 00 00 ff 00 e0 becomes ff 00 ff e0, the 4 bytes the frame size counts.
    QTest::newRow("ID3v2.3 unsynchronised whole")
        << Tag(3, char(0x80), "PRIV" + Be32Bytes(4) + QByteArray("\0\0\xff\0\0\xff\0\xe0", 8))
        << QStringList{"PRIV=ff00ffe0"};
    // Frame flags 0x0003 mark unsynchronisation and a 4-byte data length; that length is dropped,
    // and ff 00 00 ff 00 e0 becomes ff 00 ff e0.
    QTest::newRow("ID3v2.4 unsynchronised frame with its data length")
        << Tag(4, 0, Frame4("PRIV", Synchsafe(4) + QByteArray("\xff\0\0\xff\0\xe0", 6), 0x0003))
        << QStringList{"PRIV=ff00ffe0"};
    // Flags 0x0009 mark compression and a data length; the content is not inflated, so it comes
    // back with the length bytes 00 00 00 09 and "zz", marked packed.
    QTest::newRow("ID3v2.4 compressed frame, kept as stored")
        << Tag(4, 0, Frame4("TXXX", Synchsafe(9) + QByteArray("zz", 2), 0x0009))
        << QStringList{"TXXX=000000097a7a packed"};
    // 200 is 00 00 00 C8, whose last byte has its top bit set, so it is no synchsafe number; the
    // row expects it read as a plain 200, with TIT2 still found after it.
    QTest::newRow("ID3v2.4 frame sizes as plain numbers")
        << Tag(4, 0,
               "APIC" + Be32Bytes(200) + QByteArray(2, '\0') + QByteArray(200, 'p') +
                   Frame4("TIT2", QByteArrayLiteral("\0A")))
        << QStringList{"APIC=" + QByteArray(200, 'p').toHex(), "TIT2=0041"};
    // A v2.2 frame has a 3-letter id, a 3-byte size (here 2) and no flags.
    QTest::newRow("ID3v2.2") << Tag(2, 0, QByteArray("TT2\0\0\2\0A", 8)) << QStringList{"TT2=0041"};
}

void TestId3v2Frames::readsWhatTheTagHolds() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, frames);
    // Audio-like bytes follow each tag, so any reading past the tag's size would show up as extra
    // frames.
    QCOMPARE(Read(bytes + QByteArray("\xff\xfb audio", 8)), frames);
}

// The plain tag TagLib reads takes the room of the old one, so that the audio keeps its place,
// and holds the same frames but those of no data.
void TestId3v2Frames::plainTagTakesTheSameRoom() {
    // This v2.3 tag holds an extended header of 4 + 6 bytes, an empty MCDI frame, TIT2 and 20
    // bytes of padding.
    const QByteArray old = Tag(3, 0x40,
                               Be32Bytes(6) + QByteArray(6, '\0') + Frame3("MCDI", {}) +
                                   Frame3("TIT2", QByteArrayLiteral("\0A")) + QByteArray(20, '\0'));
    const std::optional<std::string> plain = orvo::PlainId3v2Tag(BytesOf(old));
    QVERIFY(plain);
    const QByteArray p = QByteArray::fromStdString(*plain);
    // Keeping the size the same leaves the audio at the same offset.
    QCOMPARE(p.size(), old.size());
    // The header must be version 3 with no flags, since the extended header is gone, and its size
    // must still cover all of the old body.
    QCOMPARE(p.left(10), Tag(3, 0, QByteArray(old.size() - 10, '\0')).left(10));
    // The empty MCDI frame is dropped; TIT2 is kept.
    QCOMPARE(Read(p), QStringList{"TIT2=0041"});
    QVERIFY(!orvo::PlainId3v2Tag(BytesOf(p))); // plain already
}

// Each call returns a new object with no parent, so the caller must delete it.
QObject* MakeId3v2FrameTest() {
    return new TestId3v2Frames;
}

#include "tst_id3v2frames.moc"
