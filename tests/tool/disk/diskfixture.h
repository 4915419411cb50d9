// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the tests of disk/: bytes to write and read back as std::string.
#pragma once

#include <cstdint>
#include <string>

#include <fcntl.h>

#include <QTest>

#include "tests/tool/toolfixture.h"
#include "tool/base/bytes.h"
#include "tool/base/fd.h"
#include "tool/base/fileio.h"

namespace orvotest {

// `size` bytes that look like audio: the same for the same seed.
inline std::string Noise(size_t size, unsigned seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = char(seed >> 16);
    }
    return s;
}

inline std::string ReadFile(const std::string& path) {
    return ReadAll(QString::fromStdString(path)).toStdString();
}

inline void WriteFile(const std::string& path, const std::string& bytes, uint64_t at = 0) {
    const orvo::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    QVERIFY(fd && orvo::WriteAllAt(fd.get(), bytes.data(), bytes.size(), off_t(at)));
}

inline orvo::Bytes BytesOf(const std::string& s) {
    return orvo::Bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

} // namespace orvotest
