// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controltable.h"

#include <QFont>

namespace orvo {

// The font of a control. The window was designed for 8.25-point MS Sans Serif at 96 dots per
// inch; Liberation Sans at 10 pixels has nearly the same advance widths (measured on the
// window's labels, which were sized to their captions), while 11 pixels, the nominal size,
// runs 3 to 8 pixels wider and would clip captions. Arial and Courier New have metric twins in
// Liberation Sans and Liberation Mono. Sizes are in pixels, so that the text keeps its relation
// to the pixel geometry of the controls whatever the screen's logical density.
QFont FontFor(FontKind kind);

// The form's own font, also the application's.
inline QFont FormFont() {
    return FontFor(FontKind::Form);
}

} // namespace orvo
