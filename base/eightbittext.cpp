// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/eightbittext.h"

#include <QStringDecoder>

#include <array>
#include <optional>

namespace orvo {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F. The bytes it leaves open (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) keep their Latin-1 control character, as Windows itself maps them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString FromWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = byte >= 0x80 && byte < 0xA0 ? QChar(kHighControls[byte - 0x80]) : QChar(byte);
    }
    return text;
}

// Empty when a character has no byte in Windows-1252.
std::optional<QByteArray> ToWindows1252(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int byte = -1;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = c;
        } else {
            for (std::size_t k = 0; k < kHighControls.size() && byte < 0; ++k) {
                if (kHighControls[k] == c)
                    byte = static_cast<int>(0x80 + k);
            }
        }
        if (byte < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>(byte);
    }
    return bytes;
}

} // namespace

EightBitText DecodeEightBitText(QByteArrayView bytes) {
    QStringDecoder locale(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    QString text = locale.decode(bytes);
    if (!locale.hasError())
        return {text, EightBitEncoding::Locale};
    return {FromWindows1252(bytes), EightBitEncoding::Windows1252};
}

QByteArray EncodeEightBitText(const QString& text, EightBitEncoding encoding) {
    if (encoding == EightBitEncoding::Windows1252) {
        if (const std::optional<QByteArray> bytes = ToWindows1252(text))
            return *bytes;
    }
    return text.toLocal8Bit();
}

} // namespace orvo
