#pragma once

#include <QIcon>

namespace orvo {

// The 16 by 16 icon of the main window: a music note on a price tag, drawn here.
QIcon AppIcon();

} // namespace orvo
