// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/valuetext.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace orvo {
namespace {

// Plain decimal only: no group separators, no hexadecimal, no "inf" or "nan".
std::optional<double> ToNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A text with a large exponent, such as "1e400", passes the pattern but reads as infinity,
    // which is refused here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double RoundHalfToEven(double value) {
    const double nearest = std::round(value); // halves away from zero
    // Only an exact half goes to the even neighbour: 2.5 gives 2*round(1.25) = 2, 3.5 gives 4, and
    // -2.5 gives -2. Other values use plain rounding, so 2.4 gives 2.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return nearest;
}

std::optional<int> ToWholeNumber(const QString& text, double low, double high) {
    const std::optional<double> number = ToNumber(text);
    if (!number)
        return std::nullopt;
    const double whole = RoundHalfToEven(*number);
    // The range is checked after rounding: 32767.4 becomes 32767 and is accepted, while 32767.5
    // becomes 32768 and is refused.
    if (whole < low || whole > high)
        return std::nullopt;
    return static_cast<int>(whole);
}

QString NumberText(double value) {
    // A whole value below 1e15 prints without fraction or exponent, so 3.0 gives "3". Any other
    // value keeps up to 15 significant digits, so 1e20 gives "1e+20".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

} // namespace

QString IniValueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
        // The float is first cut to 7 significant digits and read back, so 0.1f is written as
        // "0.1" rather than its double form "0.100000001490116".
        return NumberText(QString::number(value.toFloat(), 'g', 7).toDouble());
    case QMetaType::Double:
        return NumberText(value.toDouble());
    default:
        return value.toString();
    }
}

std::optional<int> ToWholeNumber16(const QString& text) {
    return ToWholeNumber(text, std::numeric_limits<qint16>::min(),
                         std::numeric_limits<qint16>::max());
}

std::optional<int> ToWholeNumber32(const QString& text) {
    return ToWholeNumber(text, std::numeric_limits<qint32>::min(),
                         std::numeric_limits<qint32>::max());
}

std::optional<bool> ToBoolean(const QString& text) {
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> number = ToNumber(text);
    if (!number)
        return std::nullopt;
    // "0.0" is false and "-1" is true. " true" with a blank is neither, since the comparison is
    // exact and the number pattern refuses blanks.
    return *number != 0.0;
}

} // namespace orvo
