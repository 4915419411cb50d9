#pragma once

namespace orvo {

// Turns SIGTERM and SIGHUP (a shutdown, the end of the session, a closed terminal) into an
// ordinary quit of the application, so that the main window unloads and saves its settings and
// presets as it does when the user closes it. Call once, after the application object exists.
void QuitOnTerminationSignals();

} // namespace orvo
