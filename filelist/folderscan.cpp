// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/folderscan.h"

#include "base/paths.h"

#include <QDirIterator>

#include <algorithm>

namespace orvo {

namespace {

bool SameLetter(QChar a, QChar b) {
    if (a == b)
        return true;
    const char16_t x = a.unicode(), y = b.unicode();
    // Names are mostly ASCII and Unicode folding costs a table look-up per character; two ASCII
    // characters are the same letter when they differ only in the case bit of a letter. A pair
    // with any other character takes the full folding, which also maps some of them onto ASCII
    // letters (the Kelvin sign onto k, the long s onto s).
    if (x < 0x80 && y < 0x80) {
        const char16_t lower = x | 0x20;
        return lower == (y | 0x20) && lower >= u'a' && lower <= u'z';
    }
    return a.toCaseFolded() == b.toCaseFolded();
}

// A stable, readable order for one pattern's matches: the folder itself hands its entries out in
// no particular order on most file systems.
void SortByName(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}

} // namespace

bool MatchesWildcard(QStringView name, QStringView pattern) {
    // Greedy match that backtracks only to the last '*', so that no pattern costs more than
    // name length times pattern length.
    qsizetype n = 0, p = 0, star = -1, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QChar('*')) {
            star = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern.at(p) == QChar('?') || SameLetter(pattern.at(p), name.at(n)))) {
            ++n;
            ++p;
        } else if (star >= 0) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == QChar('*'))
        ++p;
    return p == pattern.size();
}

QStringList ListFolderFiles(const QString& folder, const QString& patterns) {
    const QString dir = EnsureTrailingBackslash(folder);
    if (!PathExists(std::nullopt, dir))
        return {};
    // One pass over the folder, each name sorted into the lists of the patterns it matches; the
    // lists are then joined in the order of the patterns.
    const QStringList patternList = patterns.split(QChar(';'));
    QList<QStringList> matches(patternList.size());
    QDirIterator entries(dir, QDir::Files | QDir::Hidden);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        for (qsizetype i = 0; i < patternList.size(); ++i) {
            if (MatchesWildcard(name, patternList.at(i)))
                matches[i].append(name);
        }
    }
    QStringList names;
    for (QStringList& list : matches) {
        SortByName(list);
        names += list;
    }
    return names;
}

} // namespace orvo
