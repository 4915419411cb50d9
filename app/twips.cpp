/*
 * Converts window places and sizes between twips and pixels using kTwipsPerPixel. It also reads or
 * sets one outer edge of a window in twips, measured on the frame geometry, so a stored value
 * describes the window with its frame.
 */
#include "twips.h"

#include <QWidget>

#include <cmath>

namespace orvo {

// Rounds to the nearest pixel, halves away from zero: at 15 twips per pixel, 22 twips gives 1.47,
// so 1 pixel, and 23 gives 1.53, so 2.
int TwipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

QRect TwipsToPixels(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

int OuterGeometryTwips(const QWidget* window, OuterEdge edge) {
    const QRect outer = window->frameGeometry();
    switch (edge) {
    case OuterEdge::Left:
        return PixelsToTwips(outer.x());
    case OuterEdge::Top:
        return PixelsToTwips(outer.y());
    case OuterEdge::Width:
        return PixelsToTwips(outer.width());
    case OuterEdge::Height:
        return PixelsToTwips(outer.height());
    }
    // Reached only for a value outside the four edges.
    return 0;
}

void SetOuterGeometryTwips(QWidget* window, OuterEdge edge, int twips) {
    const int pixels = TwipsToPixels(twips);
    // move() places the frame's corner; resize() sizes the client area, so the frame comes off.
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    switch (edge) {
    case OuterEdge::Left:
        window->move(pixels, window->frameGeometry().y());
        break;
    case OuterEdge::Top:
        window->move(window->frameGeometry().x(), pixels);
        break;
    case OuterEdge::Width:
        // Example: a frame 10 pixels wider than the client area and 9000 twips (600 pixels) give a
        // client width of 590, so the outer width comes out at 600.
        window->resize(pixels - frameExtra.width(), window->height());
        break;
    case OuterEdge::Height:
        window->resize(window->width(), pixels - frameExtra.height());
        break;
    }
}

} // namespace orvo
