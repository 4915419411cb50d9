# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by run.sh and test.sh: install what is missing, then configure and build into build/.
# Sourced, not run.

ORVO_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-svg-dev
  libtag1-dev
  fonts-liberation
  # The install test: the validators of the desktop entry and the AppStream file, man to render
  # the man pages, what cpack needs for the Debian package's dependencies, Debian's own checks of
  # the package, and the icon cache a plain install refreshes.
  desktop-file-utils appstream man-db groff-base dpkg-dev file binutils lintian
  gtk-update-icon-cache
  # The tool's tests: the FLAC encoder and decoder, to make Ogg FLAC files and decode them after
  # a change.
  flac
)

orvo_missing_packages() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
  done
}

# Installs the given packages (and the build packages above) when any is missing.
orvo_install() {
  command -v dpkg-query >/dev/null 2>&1 || {
    echo "This script installs with apt-get on Debian or Ubuntu; install these yourself: ${ORVO_PACKAGES[*]} $*" >&2
    return 0
  }
  local missing
  missing=$(orvo_missing_packages "${ORVO_PACKAGES[@]}" "$@")
  [ -z "$missing" ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: $(echo $missing)"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

# orvo_build TOP [TARGET...]: a Release build into TOP/build, of the given targets or of all.
orvo_build() {
  local top=$1
  shift
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$top/build" -j"$(nproc)" "${targets[@]}"
}
