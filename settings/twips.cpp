// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/twips.h"

#include <cmath>

namespace orvo {

// Divides before rounding: 22 twips are about 1.47 pixels, so 1; 7.5 twips are exactly half a
// pixel and lround gives 1.
int TwipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

// Each side is rounded on its own, so the right edge can differ by one pixel from the rounded left
// plus the rounded width.
QRect TwipsToPixels(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

QRect PixelsToTwips(const QRect& pixels) {
    return {PixelsToTwips(pixels.x()), PixelsToTwips(pixels.y()), PixelsToTwips(pixels.width()),
            PixelsToTwips(pixels.height())};
}

} // namespace orvo
