// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/names/textcase.h"

namespace orvo {

namespace {

// Folder separators, control characters and what FAT, exFAT and NTFS refuse besides: a name
// holding one could not be copied to a player's card or a Windows share.
bool UnfitForName(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"/\\:?*<>|\"").contains(c);
}

bool InWord(QChar c) {
    return c.isLetterOrNumber() || c == '\'' || c == QChar(0x2019);
}

} // namespace

QString ApplyCapitalize(const QString& text, Capitalize mode) {
    if (mode == Capitalize::None)
        return text;
    QString out = text.toLower();
    bool seenWord = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool wordStart = InWord(out[i]) && (i == 0 || !InWord(out[i - 1]));
        if (!wordStart)
            continue;
        if (mode == Capitalize::EveryWord || !seenWord)
            out[i] = out[i].toUpper();
        seenWord = true;
    }
    return out;
}

QString CleanNamePart(const QString& value) {
    QString out = value;
    for (QChar& c : out)
        if (UnfitForName(c))
            c = '_';
    if (!out.isEmpty() && out.count('.') == out.size())
        out.fill('_');
    return out;
}

} // namespace orvo
