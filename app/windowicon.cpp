// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowicon.h"

namespace orvo {

QIcon AppIcon() {
    QIcon icon;
    // Adds one resource PNG for each size in ORVO_ICON_SIZES, each from its own size folder and
    // named after ORVO_APP_ID.
    for (const int size : {ORVO_ICON_SIZES}) {
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/" ORVO_APP_ID ".png").arg(size),
                     QSize(size, size));
    }
    return icon;
}

} // namespace orvo
