// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace orvo {

// A value's text form in the settings file: a boolean as "True" or "False", a number in plain
// decimal (a whole number without fraction, exponent or group separators), anything else as its
// text.
QString IniValueText(const QVariant& value);

// A stored number as a 16-bit signed whole number: decimal text with an optional sign, fraction
// and exponent, rounded to the nearest whole number and a half to the even neighbour, then
// required to lie in -32768..32767. Empty when the text is no number or out of range.
std::optional<int> ToWholeNumber16(const QString& text);

// As ToWholeNumber16, for the 32-bit range.
std::optional<int> ToWholeNumber32(const QString& text);

// "True" or "False" in any case, or a number (0 false, anything else true); empty otherwise.
std::optional<bool> ToBoolean(const QString& text);

} // namespace orvo
