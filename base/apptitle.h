// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvo {

// The application title: the caption of the main window, the title of every message box and the
// stem of the settings file's name.
inline constexpr char kAppTitle[] = "Orvo frontend";

} // namespace orvo
