// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvo {

// Turns SIGTERM and SIGHUP (a shutdown, the end of the session, a closed terminal) into an
// ordinary quit of the application, so that the main window unloads and saves its settings and
// presets as it does when the user closes it. Call once, after the application object exists.
void QuitOnTerminationSignals();

// True once such a signal has been handled. One that comes while a message box of the load
// handling is open closes the box and ends only the box's event loop, so the program start
// asks this before it shows the window.
bool TerminationRequested();

} // namespace orvo
