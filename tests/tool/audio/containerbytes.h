// SPDX-License-Identifier: GPL-3.0-or-later
// Small audio files of the container formats, built byte by byte around a known payload, and a
// strict reader of each that takes out its audio as a player would find it: packet by packet,
// within the sizes of every parent, or not at all.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPair>
#include <QtEndian>

#include "tool/base/bytes.h"

namespace orvotest {

// Each writes v into a buffer exactly its width, in the byte order its name gives:
// Le16Bytes(0x0102) gives 02 01.
inline QByteArray Le16Bytes(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray Le32Bytes(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray Le64Bytes(quint64 v) {
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray Be32Bytes(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
// The bytes as orvo's readers take them.
inline orvo::Bytes BytesOf(const QByteArray& b) {
    return {reinterpret_cast<const unsigned char*>(b.constData()), size_t(b.size())};
}
inline quint32 ReadLe32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
inline quint32 ReadBe32(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<quint32>(b.constData() + at);
}

// `n` bytes that differ from any other run of this helper with another seed.
inline QByteArray Payload(int n, int seed) {
    QByteArray b;
    b.reserve(n);
    quint32 x = 2463534242u + quint32(seed);
    for (int i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b += char(x);
    }
    return b;
}

// ---- RIFF (WAV) and IFF (AIFF) ----

enum class Order { Little, Big };

inline QByteArray SizeField(quint32 size, Order order) {
    return order == Order::Big ? Be32Bytes(size) : Le32Bytes(size);
}

// A chunk whose size field claims `claimed` (its payload's length unless given).
inline QByteArray RiffChunk(const char* id, const QByteArray& payload, Order order,
                            qint64 claimed = -1) {
    // Unless claimed is given, an odd payload gets one zero pad byte: 5 bytes make 4 + 4 + 5 + 1 =
    // 14. A claimed size is written as given and gets no pad, so the size field can disagree with
    // what follows.
    const quint32 size = claimed < 0 ? quint32(payload.size()) : quint32(claimed);
    return QByteArray(id, 4) + SizeField(size, order) + payload +
           QByteArray(claimed < 0 ? payload.size() % 2 : 0, '\0');
}

inline QByteArray Form(const char* container, const char* form, const QByteArray& chunks,
                       Order order, qint64 claimed = -1) {
    // The size covers the 4-byte form type plus the chunks, so 24 bytes of chunks give 28.
    const quint32 size = claimed < 0 ? quint32(chunks.size() + 4) : quint32(claimed);
    return QByteArray(container, 4) + SizeField(size, order) + QByteArray(form, 4) + chunks;
}

inline QByteArray WavFormat() {
    // PCM, 1 channel, 8000 Hz, 16000 bytes a second, 2 bytes a frame, 16 bits
    return RiffChunk("fmt ",
                     QByteArray("\x01\x00\x01\x00\x40\x1F\0\0\x80\x3E\0\0\x02\x00\x10\x00", 16),
                     Order::Little);
}

inline QByteArray AiffCommon(quint32 frames) {
    // 1 channel, `frames` frames, 16 bits, 8000 Hz as an 80-bit float
    return RiffChunk("COMM",
                     QByteArray("\x00\x01", 2) + Be32Bytes(frames) +
                         QByteArray("\x00\x10\x40\x0B\xFA\0\0\0\0\0\0\0", 12),
                     Order::Big);
}

// ---- Ogg ----

inline quint32 OggChecksum(const QByteArray& page) {
    // MSB-first CRC-32 with polynomial 0x04C11DB7, started from 0 with no final inversion, as Ogg
    // uses. The page's checksum bytes at 22..25 must be zero when it is passed in.
    quint32 crc = 0;
    for (const char c : page) {
        crc ^= quint32(quint8(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline QByteArray OggPageOf(const QList<QByteArray>& packets, quint32 serial, quint32 sequence,
                            qint64 granule, char flags) {
    QByteArray lacing, body;
    for (const QByteArray& p : packets) {
        // A packet of n bytes takes n / 255 segments of 255 and one of n % 255. For example, 300
        // bytes give 255, 45, and exactly 255 bytes give 255, 0, so the packet's end is still
        // seen.
        qsizetype n = p.size();
        for (; n >= 255; n -= 255)
            lacing += char(255);
        lacing += char(n);
        body += p;
    }
    // The flags sit at 5, the granule at 6, the serial at 14, the sequence at 18, the checksum at
    // 22 and the segment count at 26, with lacing from 27. The checksum is summed as zero, then
    // set.
    QByteArray page = QByteArray("OggS\0", 5) + flags + Le64Bytes(quint64(granule)) +
                      Le32Bytes(serial) + Le32Bytes(sequence) + Le32Bytes(0) + char(lacing.size()) +
                      lacing + body;
    qToLittleEndian(OggChecksum(page), page.data() + 22);
    return page;
}

// A FLAC metadata block: type (with the "last" flag) and 24-bit length, then the data.
inline QByteArray FlacMetadata(quint8 type, const QByteArray& data) {
    // right(3) keeps the low three bytes of the big-endian length, and the type goes in front: 34
    // bytes of type 0 give 00 00 00 22. Lengths of 2^24 or more lose their high bits.
    return Be32Bytes(quint32(data.size())).right(3).prepend(char(type)) + data;
}

// Ogg FLAC with each header packet on a page of its own, and six frames.
inline QByteArray OggFlac(const QList<QByteArray>& blocks, quint32 serial = 0x0a1b2c3d) {
    QByteArray streamInfo(34, '\0');
    streamInfo[1] = streamInfo[3] = 16;                 // block sizes
    streamInfo[10] = 0x01, streamInfo[11] = char(0xF4); // 8000 Hz,
    streamInfo[12] = char(0xF0);                        // 1 channel, 16 bits
    // The count of header packets that follow is blocks.size(). This first packet goes alone on
    // page 0 with flag 2, which begins the stream.
    const QByteArray first = QByteArray("\x7F"
                                        "FLAC\x01\x00\x00",
                                        8) +
                             char(blocks.size()) + "fLaC" + FlacMetadata(0, streamInfo);
    QByteArray out = OggPageOf({first}, serial, 0, 0, 2);
    quint32 sequence = 1;
    for (const QByteArray& b : blocks)
        out += OggPageOf({b}, serial, sequence++, 0, 0);
    // Audio pages go on numbering from the header pages, two frames to a page, with granules 64,
    // 128 and 192. The last page (i == 4) has flag 4, which ends the stream. Seeds 0 to 5 keep the
    // six frames apart.
    for (int i = 0; i < 6; i += 2) {
        const QByteArray frame = QByteArray("\xFF\xF8\x69\x08", 4) + Payload(120, i);
        out += OggPageOf({frame, QByteArray("\xFF\xF8\x69\x08", 4) + Payload(120, i + 1)}, serial,
                         sequence++, 32 * (i + 2), i == 4 ? 4 : 0);
    }
    return out;
}

inline QByteArray VorbisComment(const QByteArray& field = {}) {
    // An empty field writes a count of 0 and nothing more, so an empty field can never be written.
    QByteArray body = Le32Bytes(6) + "vendor" + Le32Bytes(field.isEmpty() ? 0 : 1);
    if (!field.isEmpty())
        body += Le32Bytes(quint32(field.size())) + field;
    return body;
}

// ---- ASF ----

inline QByteArray Guid(const char* hex) {
    // The hex is taken byte for byte in the order written, which is the order the GUID lies in the
    // file.
    return QByteArray::fromHex(hex);
}
inline const QByteArray kAsfHeader = Guid("3026B2758E66CF11A6D900AA0062CE6C");
inline const QByteArray kAsfData = Guid("3626B2758E66CF11A6D900AA0062CE6C");

inline QByteArray AsfObject(const QByteArray& guid, const QByteArray& body) {
    // The size counts the 24 bytes of GUID and size as well as the body, so a body of 80 bytes
    // gives 104.
    return guid + Le64Bytes(quint64(body.size() + 24)) + body;
}

constexpr int kAsfPacket = 200;

// A header with its file and stream properties, then `packets` data packets and an index.
inline QByteArray Wma(int packets) {
    // The file ID, Payload(16, 1), is repeated in the data object and the index. Both packet-size
    // fields hold kAsfPacket, which each packet below fills exactly.
    const QByteArray fileProps =
        AsfObject(Guid("A1DCAB8C47A9CF118EE400C00C205365"),
                  Payload(16, 1) + Le64Bytes(0) + Le64Bytes(0) + Le64Bytes(quint64(packets)) +
                      Le64Bytes(10000000) + Le64Bytes(10000000) + Le64Bytes(0) + Le32Bytes(2) +
                      Le32Bytes(kAsfPacket) + Le32Bytes(kAsfPacket) + Le32Bytes(64000));
    // An audio stream: WAVEFORMATEX of WMA v2, 1 channel, 8000 Hz
    const QByteArray wave = Le16Bytes(0x161) + Le16Bytes(1) + Le32Bytes(8000) + Le32Bytes(1000) +
                            Le16Bytes(64) + Le16Bytes(16) + Le16Bytes(0);
    const QByteArray streamProps = AsfObject(
        Guid("9107DCB7B7A9CF118EE600C00C205365"),
        Guid("409E69F84D5BCF11A8FD00805F5C442B") + QByteArray(16, '\0') + Le64Bytes(0) +
            Le32Bytes(quint32(wave.size())) + Le32Bytes(0) + Le16Bytes(1) + Le32Bytes(0) + wave);
    const QByteArray objects = fileProps + streamProps;
    // The 30 counts the header object's GUID, its size, its 4-byte object count and two more
    // bytes. The count of 2 is these two objects.
    const QByteArray header = kAsfHeader + Le64Bytes(quint64(objects.size() + 30)) + Le32Bytes(2) +
                              QByteArray("\x01\x02", 2) + objects;
    // The 50 bytes of head are the GUID, size, file ID, packet count and two more bytes. Each
    // packet is 3 + 197 = 200 bytes, so 4 packets make 850.
    QByteArray data = kAsfData + Le64Bytes(quint64(50 + packets * kAsfPacket)) + Payload(16, 1) +
                      Le64Bytes(quint64(packets)) + QByteArray("\x01\x01", 2);
    for (int i = 0; i < packets; ++i)
        data += QByteArray("\x82\0\0", 3) + Payload(kAsfPacket - 3, 100 + i);
    const QByteArray index = AsfObject(Guid("90080033B1E5CF1189F400A0C90349CB"),
                                       Payload(16, 1) + Le64Bytes(10000000) + Le32Bytes(1) +
                                           Le32Bytes(1) + Le32Bytes(0) + Le16Bytes(1));
    return header + data + index;
}

// ---- TrueAudio ----

inline quint32 Crc32(const QByteArray& b) {
    // The reflected CRC-32 that zlib computes: polynomial 0xEDB88320, started from all ones and
    // inverted at the end.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : b) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// 8000 Hz: 8359 samples a frame; three frames.
inline QByteArray Tta() {
    // Two full frames of 8359 samples and a last one of 100 make 16818 samples. That gives three
    // frames, one for each table entry.
    const quint32 samples = 8359 * 2 + 100;
    QByteArray header = QByteArray("TTA1") + Le16Bytes(1) + Le16Bytes(1) + Le16Bytes(16) +
                        Le32Bytes(8000) + Le32Bytes(samples);
    // The CRC covers the 18 header bytes before it, which makes the header 22 bytes.
    header += Le32Bytes(Crc32(header));
    QByteArray table, frames;
    for (int i = 0; i < 3; ++i) {
        // The frames are 300, 340 and 380 bytes long. The table of their sizes gets its own CRC
        // before the frames.
        const QByteArray frame = Payload(300 + 40 * i, 200 + i);
        table += Le32Bytes(quint32(frame.size()));
        frames += frame;
    }
    return header + table + Le32Bytes(Crc32(table)) + frames;
}

// ---- Tracker modules ----

// A module and the places of its title and name fields, which a change may write.
struct Module {
    QByteArray bytes;
    QList<QPair<int, int>> fields; // offset, length
};

inline QByteArray Text(const char* text, int n) {
    // The result is exactly n bytes: zero-padded if the text is shorter, cut if it is longer.
    return QByteArray(text).leftJustified(n, '\0', true);
}

inline Module Mod() {
    Module m;
    m.bytes = Text("mod title", 20);
    m.fields << qMakePair(0, 20);
    for (int i = 0; i < 31; ++i) {
        m.fields << qMakePair(int(m.bytes.size()), 22);
        // name, length in words, finetune, volume, loop start, loop length
        m.bytes +=
            Text(i < 2 ? "sample" : "", 22) + QByteArray("\x00\x40\x00\x40\x00\x00\x00\x01", 8);
        // Past the first two samples, the 2-byte length that opens the 8-byte tail is zeroed. Only
        // two samples carry data, matching the two 128-byte payloads at the end.
        if (i >= 2)
            m.bytes.replace(m.bytes.size() - 8, 2, QByteArray(2, '\0'));
    }
    // The header ends at 950 + 2 + 128 + 4 = 1084. All orders are pattern 0, so one 1024-byte
    // pattern follows.
    m.bytes += QByteArray("\x01\x7F", 2) + QByteArray(128, '\0') + "M.K.";
    m.bytes += Payload(1024, 300) + Payload(128, 301) + Payload(128, 302); // a pattern, 2 samples
    return m;
}

inline Module S3m() {
    Module m;
    m.bytes = Text("s3m title", 28) + char(0x1A) + char(0x10) + QByteArray(2, '\0') + Le16Bytes(2) +
              Le16Bytes(2) + Le16Bytes(1) + Le16Bytes(0) + Le16Bytes(0x1320) + Le16Bytes(2) +
              "SCRM";
    m.fields << qMakePair(0, 28);
    m.bytes += QByteArray(16, '\0') + QByteArray(32, char(0xFF)); // to the channel settings
    m.bytes[64] = 0;                                              // one channel
    m.bytes += QByteArray("\x00\xFF", 2);                         // orders
    const int instruments = 112, pattern = 272;
    // Pointers count 16-byte paragraphs: 7 and 12 for the 80-byte instruments at 112 and 192, and
    // 17 for the pattern at 272. An offset that is not a multiple of 16 would be lost by the
    // shift.
    m.bytes +=
        Le16Bytes(instruments >> 4) + Le16Bytes((instruments + 80) >> 4) + Le16Bytes(pattern >> 4);
    m.bytes = m.bytes.leftJustified(instruments, '\0');
    for (int i = 0; i < 2; ++i) {
        QByteArray ins = QByteArray(1, char(1)) + Text("file", 12) + QByteArray(3, '\0') +
                         Le32Bytes(64) + QByteArray(8, '\0') + QByteArray(2, '\0') +
                         QByteArray(2, '\0') + Le32Bytes(8363) + QByteArray(12, '\0') +
                         Text("sample", 28) + "SCRS";
        ins[13] = 0; // the sample's data pointer, in paragraphs, bytes 13..15
        // Sample data lies at 352 and 416. 352 >> 4 = 22 goes little-endian into bytes 14..15 with
        // byte 13 zero, so a reader multiplying by 16 finds 352.
        const int data = 352 + 64 * i;
        ins[14] = char((data >> 4) & 0xFF);
        ins[15] = char(data >> 12);
        // The sample name lies 48 bytes into each instrument, which puts the fields at 160 and
        // 240.
        m.fields << qMakePair(int(m.bytes.size()) + 48, 28);
        m.bytes += ins;
    }
    m.bytes = m.bytes.leftJustified(pattern, '\0');
    // The pattern's length word counts itself: 2 + 78 = 80 bytes fill 272..351, so the pad to 352
    // adds nothing.
    m.bytes += Le16Bytes(80) + Payload(78, 310);
    m.bytes = m.bytes.leftJustified(352, '\0');
    m.bytes += Payload(64, 311) + Payload(64, 312);
    return m;
}

// Two instruments of one sample each: the first one's samples lie between the two instruments.
inline Module Xm() {
    Module m;
    m.bytes = QByteArray("Extended Module: ") + Text("xm title", 20) + char(0x1A) +
              Text("tracker", 20) + Le16Bytes(0x104);
    m.fields << qMakePair(17, 20);
    // The 276 counts from offset 60: this field, eight 16-bit fields and 256 order bytes. So the
    // pattern begins at 336 and ends at 361.
    m.bytes += Le32Bytes(276) + Le16Bytes(1) + Le16Bytes(0) + Le16Bytes(4) + Le16Bytes(1) +
               Le16Bytes(2) + Le16Bytes(1) + Le16Bytes(6) + Le16Bytes(125) + QByteArray(256, '\0');
    m.bytes +=
        Le32Bytes(9) + char(0) + Le16Bytes(4) + Le16Bytes(16) + Payload(16, 320); // a pattern
    for (int i = 0; i < 2; ++i) {
        m.fields << qMakePair(int(m.bytes.size()) + 4, 22);
        // Each instrument is 263 bytes of header, 40 of sample header and 96 of data, 399 bytes in
        // all.
        QByteArray ins =
            Le32Bytes(263) + Text("instrument", 22) + char(0) + Le16Bytes(1) + Le32Bytes(40);
        ins = ins.leftJustified(263, '\0');
        QByteArray sample = Le32Bytes(96) + Le32Bytes(0) + Le32Bytes(0) + char(64) + char(0) +
                            char(0) + char(0x80) + char(0) + char(0) + Text("sample", 22);
        m.bytes += ins;
        m.fields << qMakePair(int(m.bytes.size()) + 18, 22);
        m.bytes += sample + Payload(96, 321 + i);
    }
    return m;
}

// Two samples and a pattern; the message in the middle or at the end.
inline Module It(bool messageAtEnd) {
    Module m;
    // The fixed header ends at 192. Its counts at 32..39 give 2 orders, 0 instruments, 2 samples
    // and 1 pattern, and 64 pan bytes then 64 volume bytes fill 64..191.
    m.bytes = QByteArray("IMPM") + Text("it title", 26) + Le16Bytes(0x0404) + Le16Bytes(2) +
              Le16Bytes(0) + Le16Bytes(2) + Le16Bytes(1) + Le16Bytes(0x0214) + Le16Bytes(0x0214) +
              Le16Bytes(9) + Le16Bytes(1) + char(128) + char(48) + char(6) + char(125) + char(128) +
              char(0) + Le16Bytes(0) + Le32Bytes(0) + Le32Bytes(0) + QByteArray(64, char(32)) +
              QByteArray(64, char(64));
    m.fields << qMakePair(4, 26) << qMakePair(46, 1) << qMakePair(54, 6);
    m.bytes += QByteArray("\x00\xFF", 2); // orders
    const int samples = 208, pattern = 368, message = 440;
    // The orders end at 194. Then come sample pointers 208 and 288 and the pattern pointer 368,
    // padded out to 208.
    m.bytes += Le32Bytes(samples) + Le32Bytes(samples + 80) + Le32Bytes(pattern);
    m.bytes = m.bytes.leftJustified(samples, '\0');
    // The 40 bytes of sample data (20 per sample) and the 40-byte message swap places between 440
    // and 480.
    const int data = messageAtEnd ? 440 : 480;
    for (int i = 0; i < 2; ++i) {
        QByteArray s = QByteArray("IMPS") + Text("file", 12) + char(0) + char(64) + char(1) +
                       char(64) + Text("sample", 26) + char(1) + char(32) + Le32Bytes(20) +
                       Le32Bytes(0) + Le32Bytes(0) + Le32Bytes(8363) + Le32Bytes(0) + Le32Bytes(0) +
                       Le32Bytes(data + 20 * i) + QByteArray(4, '\0');
        m.fields << qMakePair(int(m.bytes.size()) + 20, 26);
        m.bytes += s;
    }
    // The pattern is 2 + 2 + 4 + 64 = 72 bytes, filling 368..439, so the pad to 440 adds nothing.
    m.bytes += Le16Bytes(64) + Le16Bytes(1) + QByteArray(4, '\0') + Payload(64, 330);
    m.bytes = m.bytes.leftJustified(message, '\0');
    const QByteArray text = Text("a message\rof two lines", 40);
    if (messageAtEnd) {
        m.bytes += Payload(40, 331);
        // The word at 46 becomes 1, and 54..59 get the message length (40) and its offset, which
        // here is 480, after the sample data.
        m.bytes.replace(46, 2, Le16Bytes(1));
        m.bytes.replace(54, 6,
                        Le16Bytes(quint16(text.size())) + Le32Bytes(quint32(m.bytes.size())));
        m.fields << qMakePair(int(m.bytes.size()), text.size());
        m.bytes += text;
    } else {
        m.bytes.replace(46, 2, Le16Bytes(1));
        m.bytes.replace(54, 6, Le16Bytes(quint16(text.size())) + Le32Bytes(quint32(message)));
        m.fields << qMakePair(message, text.size());
        m.bytes += text + Payload(40, 331);
    }
    return m;
}

} // namespace orvotest
