// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvo {

// Removes blanks (and only blanks) at both ends.
QString TrimBlanks(const QString& text);

// Removes blanks at both ends, then NUL, CR and LF at both ends, then blanks again. Nothing else
// is touched: a tab stays, and so does a control character with a blank between it and the end.
QString TrimControlChars(const QString& text);

// The text with every line break (CR LF, CR or LF) turned into one blank: the option file is one
// line, and a value or option text from an edited preset or settings file may hold one.
QString OneLine(const QString& text);

} // namespace orvo
