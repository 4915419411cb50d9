// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace orvo {

// Makes a window top-most (onTop 1) or an ordinary window again (0). Only its place in the
// stacking order changes: a shown window is neither hidden nor moved.
void SetAlwaysOnTop(QWidget* window, int onTop);

// Places a window in the middle of the whole screen it is on (the taskbar's part included).
void CenterWindow(QWidget* window);

} // namespace orvo
