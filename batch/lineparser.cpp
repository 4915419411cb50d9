// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/lineparser.h"

namespace orvo {

namespace {

// Only a space and a tab count as blanks; the line splitting in SplitArguments and CommandWord
// rests on this.
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// One % form starting at line[i]; appends its value and returns the index after it.
qsizetype ExpandOne(const QString& line, qsizetype i, const QString& scriptPath,
                    const QProcessEnvironment& environment, QString* out) {
    // The character after the % picks the form: for "%%", i is 0 and next is 1, one % is appended
    // and scanning goes on at 2.
    const qsizetype next = i + 1;
    if (next >= line.size())
        return next; // a lone % at the end is dropped
    const QChar c = line.at(next);
    if (c == u'%') {
        out->append(u'%');
        return next + 1;
    }
    if (c == u'0') {
        out->append(scriptPath);
        return next + 1;
    }
    // For "%1x", nothing is appended and 2 is returned, so scanning goes on at the x.
    if (c.isDigit() || c == u'*')
        return next + 1; // the script's arguments, of which there are none
    // For "%HOME%/x" with i at 0, close is 5, the value of HOME is appended and scanning goes on
    // at index 6, the slash.
    const qsizetype close = line.indexOf(u'%', next);
    if (close < 0)
        return next; // a lone % is dropped, the rest stays
    out->append(environment.value(line.mid(next, close - next)));
    return close + 1;
}

} // namespace

QStringList ScriptLines(const QByteArray& script) {
    QStringList lines = QString::fromLocal8Bit(script).split(u'\n');
    // "a\nb\n" splits into "a", "b" and ""; dropping the last gives two lines, and an empty script
    // gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line, not an extra empty one
    for (QString& line : lines) {
        // Splitting on LF leaves the CR of a CR LF ending on the line, so it is cut here.
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

QString ExpandPercents(const QString& line, const QString& scriptPath,
                       const QProcessEnvironment& environment) {
    QString out;
    out.reserve(line.size());
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) == u'%') {
            i = ExpandOne(line, i, scriptPath, environment, &out);
        } else {
            out.append(line.at(i));
            ++i;
        }
    }
    return out;
}

int FindOperator(const QString& text, int from) {
    bool quoted = false;
    // The scan starts at 0, not at from, so quotes before from still count; for a "|" | more with
    // from 0 the quoted bar is skipped and 6 is returned.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && i >= from && (c == u'|' || c == u'&' || c == u'<' || c == u'>'))
            return i;
    }
    return -1;
}

QStringList SplitArguments(const QString& text) {
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false; // "" makes an empty word
    for (const QChar c : text) {
        // A quote starts a word even before any character, and quotes in mid-word join: a"b c"d
        // gives the one word ab cd.
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && IsBlank(c)) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

QString CommandWord(const QString& text, QString* rest) {
    qsizetype start = 0;
    while (start < text.size() && IsBlank(text.at(start)))
        ++start;
    qsizetype end = start;
    bool quoted = false;
    // Blanks inside quotes do not end the word: for "my prog" x the word is "my prog" with its
    // quotes, and rest is " x".
    while (end < text.size() && (quoted || !IsBlank(text.at(end)))) {
        if (text.at(end) == u'"')
            quoted = !quoted;
        ++end;
    }
    if (rest)
        *rest = text.mid(end);
    return text.mid(start, end - start);
}

bool IsDriveLine(const QString& line) {
    if (line.size() == 2 && line.at(0).isLetter() && line.at(1) == u':')
        return true;
    // This takes "/" and "/x" with any second character; an empty line is no drive line.
    return line.startsWith(u'/') && line.size() <= 2;
}

} // namespace orvo
