// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/osversion.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <QtGlobal>

namespace orvo {

namespace {

bool IsNT(const OsVersionInfo& v) {
    return v.valid && v.platformId == kPlatformWinNT;
}

bool Is9x(const OsVersionInfo& v) {
    return v.valid && v.platformId == kPlatformWin9x;
}

} // namespace

OsVersionInfo CurrentOsVersion() {
    OsVersionInfo info;
#ifdef Q_OS_WIN
    OSVERSIONINFOA raw{};
    raw.dwOSVersionInfoSize = sizeof(raw);
    // If the call fails, or off Windows, info stays invalid and every probe below returns false.
    if (GetVersionExA(&raw) == 1) {
        info.valid = true;
        info.platformId = static_cast<int>(raw.dwPlatformId);
        info.major = static_cast<int>(raw.dwMajorVersion);
        info.minor = static_cast<int>(raw.dwMinorVersion);
        info.build = static_cast<int>(raw.dwBuildNumber);
    }
#endif
    return info;
}

bool IsWinNT4(const OsVersionInfo& v) {
    return IsNT(v) && v.major == 4;
}

bool IsWin2000(const OsVersionInfo& v) {
    return IsNT(v) && v.major == 5 && v.minor == 0;
}

bool IsWinXP(const OsVersionInfo& v) {
    return IsNT(v) && v.major == 5 && v.minor == 1;
}

bool IsWinNTAfterXP(const OsVersionInfo& v) {
    // Worked cases: 5.2 and 6.0 both pass, while 5.1 is XP and 5.0 is 2000.
    return IsNT(v) && (v.major > 5 || (v.major == 5 && v.minor > 1));
}

bool IsWin95(const OsVersionInfo& v) {
    return Is9x(v) && v.major == 4 && v.minor == 0;
}

bool IsWin98(const OsVersionInfo& v) {
    // Me reports 4.90, which also passes minor > 0, so it is excluded here by name. A 4.10 system
    // counts as 98.
    return Is9x(v) && (v.major > 4 || (v.major == 4 && v.minor > 0)) && !IsWinMe(v);
}

bool IsWinMe(const OsVersionInfo& v) {
    return Is9x(v) && v.major == 4 && v.minor == 90;
}

const char* PauseLine(const OsVersionInfo& v) {
    // Together the four NT probes cover every valid NT version with major 4 or above (4.x, 5.x, 6
    // and later). NT below 4 and the whole 9x family get no pause.
    const bool pause = IsWin2000(v) || IsWinXP(v) || IsWinNT4(v) || IsWinNTAfterXP(v);
    return pause ? "\r\npause" : "";
}

} // namespace orvo
