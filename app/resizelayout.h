// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace orvo {

// One row of the main window's resize layout: the control's property becomes the basis plus the
// offset, in twips.
struct ResizeRule {
    enum class Property { Left, Top, Width, Height };
    enum class Basis { // in this order: the layout indexes its bases by it
        ScaleWidth,    // the client area's width
        ScaleHeight,   // the client area's height
        TabWidth,      // the width of SSTab1 as an earlier row set it
        Frame2Width,   // the width of Frame2 as an earlier row set it
    };
    const char* control;
    Property property;
    Basis basis;
    double offset;
};

// The 38 rows, in the order in which they are applied.
const QList<ResizeRule>& ResizeRules();

// Lays the controls out for a client area of the given size in twips. find returns the control
// of a name. Every other place and size stays as it is.
void ApplyResizeRules(int scaleWidth, int scaleHeight,
                      const std::function<QWidget*(const QString&)>& find);

} // namespace orvo
