// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

namespace orvo {

// The application's style with the 13-pixel check box and option button indicators that the
// window was designed around: its check boxes are 13 pixels high, and a larger indicator would
// lose its bottom edge.
class IndicatorStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    // One shared instance, owned by the application.
    static IndicatorStyle* instance();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace orvo
