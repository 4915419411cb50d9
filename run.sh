#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds into build/ and starts the front end.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
. "$top/scripts/common.sh"

# A terminal emulator for the job console, when the desktop has none.
extra=()
if ! command -v x-terminal-emulator >/dev/null 2>&1 && ! command -v xterm >/dev/null 2>&1 \
   && [ -z "${TERMINAL:-}" ]; then
  extra+=(xterm)
fi
orvo_install "${extra[@]}"
# Only the three programs: the tests are test.sh's.
orvo_build "$top" orvo-frontend orvo orvo-batch
# Without a display the window cannot open; building was all there was to do.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "no display: the programs are built in build/bin"
  exit 0
fi
exec "$top/build/bin/orvo-frontend" "$@"
