// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvo {

// What the system reports of its version. On systems other than Windows nothing is reported
// (valid is false), so every probe is false there.
struct OsVersionInfo {
    bool valid = false;
    int platformId = 0; // 1: the Windows 95 family, 2: the Windows NT family
    int major = 0;
    int minor = 0;
    int build = 0;
};

inline constexpr int kPlatformWin9x = 1;
inline constexpr int kPlatformWinNT = 2;

OsVersionInfo CurrentOsVersion();

bool IsWinNT4(const OsVersionInfo& v = CurrentOsVersion());
bool IsWin2000(const OsVersionInfo& v = CurrentOsVersion());
bool IsWinXP(const OsVersionInfo& v = CurrentOsVersion());
bool IsWin95(const OsVersionInfo& v = CurrentOsVersion());
bool IsWin98(const OsVersionInfo& v = CurrentOsVersion());
bool IsWinMe(const OsVersionInfo& v = CurrentOsVersion());
// Any NT version after XP (Vista and everything since).
bool IsWinNTAfterXP(const OsVersionInfo& v = CurrentOsVersion());

// The text that ends a job script: CR LF and "pause" on every NT version from 4.0 on, whose
// console closes when the script ends and would take the tool's output with it; nothing on the
// Windows 95 family and on other systems, whose consoles stay open by themselves.
const char* PauseLine(const OsVersionInfo& v = CurrentOsVersion());

} // namespace orvo
