# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder installs into /usr what `cmake --install`
# installs. The libraries the programs link come from dpkg-shlibdeps (packages dpkg-dev and file);
# what they load at run time without linking it is named here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvo-frontend)
set(CPACK_PACKAGE_VENDOR "Orvo frontend team")
set(CPACK_PACKAGE_CONTACT "Orvo frontend team <${ORVO_FRONTEND_MAIL}>")
if(ORVO_PUBLIC_WEB)
  set(CPACK_PACKAGE_HOMEPAGE_URL "${ORVO_PUBLIC_WEB}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio tagger: a desktop front end for the orvo tagging tool")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvo frontend turns the choices made in one window into a command line\n"
    "for orvo, its own command-line tagging tool, and runs it in a terminal:\n"
    "write tags or take them from file names, rename files from their tags or\n"
    "old names, and make playlists. The package holds the window\n"
    "(orvo-frontend), the tool (orvo) and the job runner (orvo-batch).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed under DESTDIR with the prefix /usr, so that what is written at install time (the
# desktop entry's program path) names /usr and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded, not linked: Qt's platform plugins (the window cannot open without one), the fonts whose
# metrics the window's captions were fitted to, and a terminal emulator for the jobs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, xterm | x-terminal-emulator")

include(CPack)
