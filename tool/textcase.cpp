/*
 * Prepares text for names. ApplyCapitalize lowercases everything, then uppercases the start of
 * every word or of the first word only. CleanNamePart turns slashes, backslashes and control
 * characters into underscores.
 */
#include "textcase.h"

namespace orvo {

namespace {

// Apostrophes count as word characters, so "don't" becomes "Don't", not "Don'T".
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
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = '_';
    // A part made only of dots, like "..", becomes "__"; an empty part stays empty.
    if (!out.isEmpty() && out.count('.') == out.size())
        out.fill('_');
    return out;
}

} // namespace orvo
