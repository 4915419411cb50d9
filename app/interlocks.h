// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvo {

class MainWindow;

// Connects the option interlocks of the window's controls, one reaction per control, and the tab
// switch. Each reaction is a function of its own in interlocks.cpp that takes the window, so an
// interlock changes in that file alone.
void ConnectInterlocks(MainWindow& window);

} // namespace orvo
