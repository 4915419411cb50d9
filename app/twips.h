#pragma once

#include <QRect>

class QWidget;

namespace orvo {

// Places and sizes of the windows are kept in twips, 15 to a pixel (Qt scales pixels on
// high-density screens).
inline constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, rounded to the nearest.
int TwipsToPixels(double twips);
inline int PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}
QRect TwipsToPixels(int left, int top, int width, int height);

// A window's outer geometry (frame and title bar included) in twips. The frame is known only once
// the window system has framed the window; before that the outer size is the client size.
enum class OuterEdge { Left, Top, Width, Height };
int OuterGeometryTwips(const QWidget* window, OuterEdge edge);
// Sets one edge of the outer geometry, leaving the others as they are.
void SetOuterGeometryTwips(QWidget* window, OuterEdge edge, int twips);

} // namespace orvo
