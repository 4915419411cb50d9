#pragma once

#include "settings/form.h" // kTwipsPerPixel, shared with the settings file's geometry

#include <QRect>

namespace orvo {

// Places and sizes of the windows are kept in twips, 15 to a pixel (Qt scales pixels on
// high-density screens).

// Twips to whole pixels, rounded to the nearest.
int TwipsToPixels(double twips);
inline int PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}
QRect TwipsToPixels(int left, int top, int width, int height);

} // namespace orvo
