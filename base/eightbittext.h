// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace orvo {

// The settings file and the preset list files are 8-bit text. This program writes them in the
// locale's encoding; copies made on Windows are in its Western code page, Windows-1252, whose
// bytes are mostly not valid UTF-8. A line is read in the encoding it is valid in, so that such
// a copy shows its accented letters and nothing becomes a replacement character.
enum class EightBitEncoding {
    Locale,
    Windows1252,
};

struct EightBitText {
    QString text;
    EightBitEncoding encoding = EightBitEncoding::Locale;
};

// The bytes in the locale's encoding when they are valid there, else in Windows-1252. Every byte
// is a character of Windows-1252 (the five it leaves open stand for the control characters of
// the same number), so EncodeEightBitText() with the encoding found gives the bytes back.
EightBitText DecodeEightBitText(QByteArrayView bytes);

// The text in the given encoding when every character fits it, else in the locale's.
QByteArray EncodeEightBitText(const QString& text, EightBitEncoding encoding);

} // namespace orvo
