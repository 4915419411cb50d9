// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fonts.h"

namespace orvo {

namespace {

QFont MakeFont(const QString& family, int pixelSize, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Whole-pixel advances, as the original bitmap font had; the widths above were measured so.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

QFont FontFor(FontKind kind) {
    switch (kind) {
    case FontKind::Form:
        return MakeFont("Liberation Sans", 10);
    case FontKind::FormBold:
        return MakeFont("Liberation Sans", 10, true);
    case FontKind::Arial975:
        return MakeFont("Liberation Sans", 13);
    case FontKind::Courier975:
        return MakeFont("Liberation Mono", 13);
    }
    return MakeFont("Liberation Sans", 10);
}

} // namespace orvo
