// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers read from bytes as the file formats store them: every reader at the values where a
// wrong shift, a lost top bit or a sign carried into the upper bytes would show.
#include <QTest>

#include <optional>
#include <string>

#include "tool/base/bytes.h"

namespace {

// Lets the readers see bytes 0x80–0xFF as large values rather than negative chars; the pointer is
// valid only while b lives unchanged.
const unsigned char* Data(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

} // namespace

class TestBytes : public QObject {
    Q_OBJECT

private slots:
    void readsEachByteOrder_data();
    void readsEachByteOrder();
    void readsSynchsafeSizes_data();
    void readsSynchsafeSizes();
    void keepsNumbersInText_data();
    void keepsNumbersInText();
    void takesNoNumberFromTooFewBytes();
};

// Each row's eight bytes, read by every reader from their start.
void TestBytes::readsEachByteOrder_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("be24");
    QTest::addColumn<quint32>("be32");
    QTest::addColumn<quint64>("be64");
    QTest::addColumn<quint16>("le16");
    QTest::addColumn<quint32>("le32");
    QTest::addColumn<quint64>("le64");
    // Big-endian reads take the first byte as most significant (Be24 = 0x010203); little-endian
    // reads take it as least significant (Le16 = 0x0201).
    QTest::newRow("each byte in its place")
        << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8) << 0x010203u << 0x01020304u
        << Q_UINT64_C(0x0102030405060708) << quint16(0x0201) << 0x04030201u
        << Q_UINT64_C(0x0807060504030201);
    // With every bit set, a missing or sign-extended byte would change the value; 24 bits give
    // only 0xFFFFFF.
    QTest::newRow("all bits set") << QByteArray(8, '\xFF') << 0xFFFFFFu << 0xFFFFFFFFu
                                  << ~Q_UINT64_C(0) << quint16(0xFFFF) << 0xFFFFFFFFu
                                  << ~Q_UINT64_C(0);
    // A byte 0x80 read as a signed char would spread ones into the upper bits; here it must land
    // only in the top bit for big-endian reads and the low byte for little-endian ones.
    QTest::newRow("top bit of the first byte")
        << QByteArray("\x80\0\0\0\0\0\0\0", 8) << 0x800000u << 0x80000000u
        << Q_UINT64_C(0x8000000000000000) << quint16(0x80) << 0x80u << Q_UINT64_C(0x80);
    // Only the 64-bit readers reach the eighth byte, so every shorter read is zero.
    QTest::newRow("top bit of the last byte")
        << QByteArray("\0\0\0\0\0\0\0\x80", 8) << 0u << 0u << Q_UINT64_C(0x80) << quint16(0) << 0u
        << Q_UINT64_C(0x8000000000000000);
    QTest::newRow("top bits of the middle bytes")
        << QByteArray("\0\x80\0\x80\x80\0\x80\0", 8) << 0x8000u << 0x800080u
        << Q_UINT64_C(0x0080008080008000) << quint16(0x8000) << 0x80008000u
        << Q_UINT64_C(0x0080008080008000);
}

void TestBytes::readsEachByteOrder() {
    QFETCH(QByteArray, bytes);
    const unsigned char* p = Data(bytes);
    QTEST(orvo::Be24(p), "be24");
    QTEST(orvo::Be32(p), "be32");
    // The cast makes the value's type match the quint64 column, which QTEST compares.
    QTEST(quint64(orvo::Be64(p)), "be64");
    QTEST(orvo::Le16(p), "le16");
    QTEST(orvo::Le32(p), "le32");
    QTEST(quint64(orvo::Le64(p)), "le64");
}

// `size` -1: the bytes are no synchsafe size.
void TestBytes::readsSynchsafeSizes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");
    QTest::newRow("zero") << QByteArray(4, '\0') << qint64(0);
    // Each 01 is worth 1 << 21, 1 << 14, 1 << 7 and 1, which add up to 0x204081.
    QTest::newRow("one in each byte") << QByteArray("\x01\x01\x01\x01", 4) << qint64(0x204081);
    // Four 7F bytes give the largest 28-bit value, 2^28 − 1.
    QTest::newRow("the largest") << QByteArray("\x7F\x7F\x7F\x7F", 4) << qint64(0x0FFFFFFF);
    // A 01 in the third byte weighs 128, not the 256 a plain number would give.
    QTest::newRow("a carry into the next byte") << QByteArray("\0\0\x01\0", 4) << qint64(128);
    QTest::newRow("top bit in the first byte") << QByteArray("\x80\0\0\0", 4) << qint64(-1);
    QTest::newRow("top bit in the last byte") << QByteArray("\0\0\0\x80", 4) << qint64(-1);
}

void TestBytes::readsSynchsafeSizes() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    const std::optional<uint32_t> read = orvo::Synchsafe28(Data(bytes));
    // A byte with its top bit set anywhere makes Synchsafe28 return no value.
    QCOMPARE(read.has_value(), size >= 0);
    if (size < 0)
        return;
    QCOMPARE(qint64(*read), size);
    // The 0x55 fill shows any byte that PutSynchsafe28 leaves unwritten.
    QByteArray written(4, '\x55');
    orvo::PutSynchsafe28(reinterpret_cast<unsigned char*>(written.data()), uint32_t(size));
    // Writing the value back must give the same four bytes.
    QCOMPARE(written, bytes);
}

void TestBytes::keepsNumbersInText_data() {
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("zero") << Q_UINT64_C(0) << QByteArray(8, '\0');
    // Lowest byte first: 0x0807060504030201 is stored as 01 through 08.
    QTest::newRow("each byte in its place")
        << Q_UINT64_C(0x0807060504030201) << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    QTest::newRow("all bits set") << ~Q_UINT64_C(0) << QByteArray(8, '\xFF');
}

// Appended after what the text holds and taken back from its front, the rest left to follow.
void TestBytes::keepsNumbersInText() {
    QFETCH(quint64, value);
    QFETCH(QByteArray, bytes);
    // The leading "x" checks that AppendLe64 adds to the text rather than overwriting it.
    std::string text = "x";
    orvo::AppendLe64(text, value);
    text += "rest";
    QCOMPARE(QByteArray::fromStdString(text), "x" + bytes + "rest");
    std::string_view in(text);
    in.remove_prefix(1);
    uint64_t read = 0;
    // TakeLe64 takes 8 bytes from the front of the view and moves the view past them.
    QVERIFY(orvo::TakeLe64(in, read));
    QCOMPARE(quint64(read), value);
    QCOMPARE(in, std::string_view("rest"));
}

// With 7 of the 8 bytes needed, TakeLe64 fails, and neither the view nor the target changes.
void TestBytes::takesNoNumberFromTooFewBytes() {
    const std::string text(7, '\x01');
    std::string_view in(text);
    // 42 stands as a marker that any write by a failing read would change.
    uint64_t read = 42;
    QVERIFY(!orvo::TakeLe64(in, read));
    QCOMPARE(in.size(), size_t(7));
    QCOMPARE(quint64(read), quint64(42));
}

// Each call returns a new object with no parent, so the caller must delete it.
QObject* MakeBytesTest() {
    return new TestBytes;
}

#include "tst_bytes.moc"
