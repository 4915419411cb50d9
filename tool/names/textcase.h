// SPDX-License-Identifier: GPL-3.0-or-later
// Text rules shared by tagging and renaming: capitalisation and characters names cannot hold.
#pragma once

#include <QString>

namespace orvo {

enum class Capitalize { None, EveryWord, FirstWord };

// EveryWord: each word starts with a capital and goes on in small letters ("The Long Road").
// FirstWord: only the first word starts with a capital, the rest is small ("The long road").
// A word starts after any character that is neither a letter, a digit nor an apostrophe.
QString ApplyCapitalize(const QString& text, Capitalize mode);

// Makes a tag value fit into one part of a file name: folder separators, control characters and
// the characters that FAT, exFAT and NTFS refuse (: ? * < > | ") become '_', and a value of dots
// alone cannot name the folder above.
QString CleanNamePart(const QString& value);

} // namespace orvo
