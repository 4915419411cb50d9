// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/indicatorstyle.h"

#include <QApplication>
#include <QPointer>

namespace orvo {

IndicatorStyle* IndicatorStyle::instance() {
    // A QPointer reads null once the style is deleted, so a later call makes a new instance
    // instead of returning a dangling pointer.
    static QPointer<IndicatorStyle> style;
    if (!style) {
        style = new IndicatorStyle;
        style->setParent(qApp); // outlives every window, which unpolish with it when they go
    }
    return style;
}

int IndicatorStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        // Check box and option button indicators both get 13 by 13 pixels; every other metric
        // comes from the proxied base style.
        return 13;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace orvo
