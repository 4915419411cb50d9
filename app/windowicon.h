// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace orvo {

// The icon of the program's windows: a music note on a price tag, the picture that the desktop
// shows for the installed program, at every size drawn for the icon theme (16 by 16 first).
QIcon AppIcon();

} // namespace orvo
