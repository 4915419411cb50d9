// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

namespace orvo {

// Places and sizes of the windows, in the settings file and in the control tables alike, are
// kept in twips (1/1440 inch), 15 to a (logical) pixel; Qt scales pixels on high-density screens.
inline constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, rounded to the nearest (halves away from zero).
int TwipsToPixels(double twips);
QRect TwipsToPixels(int left, int top, int width, int height);

inline int PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}
QRect PixelsToTwips(const QRect& pixels);

} // namespace orvo
