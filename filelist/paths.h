// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

// The path up to and including its last folder separator; empty when it has none.
QString ExtractFolder(const QString& path);

// The part of the path after its last folder separator, or the whole path when it has none.
QString ExtractFileName(const QString& path);

// The one message that lists the paths an addition refused.
QString RefusedPathsMessage(const QStringList& paths);

} // namespace orvo
