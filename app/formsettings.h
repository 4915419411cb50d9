// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/widgetform.h"

namespace orvo {

class MainWindow;

// frmMain as a form of the settings engine: every control in the window's collection order
// (FormControls()), each with the type name of its kind. The controls that keep nothing come
// first and lvMp3 is the one list view among them, so a save writes the column width key before
// the 48 ".Value" keys, and those in the order in which they are also restored.
WidgetForm MainWindowForm(MainWindow& window);

} // namespace orvo
