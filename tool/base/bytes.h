// A run of bytes that the caller holds in memory or has mapped.
#pragma once

#include <span>

namespace orvo {

using Bytes = std::span<const unsigned char>;

} // namespace orvo
