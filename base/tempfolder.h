#pragma once

#include <QString>

namespace orvo {

// The temporary folder (following TMPDIR), ending in the separator; empty when there is none.
// When other users may write to it (a shared /tmp), it is a subfolder of it that is ours alone
// ("orvo-frontend-UID"), and empty when that cannot be had.
QString GetTempFolder();

} // namespace orvo
