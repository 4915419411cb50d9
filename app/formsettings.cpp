// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/formsettings.h"

#include "app/mainwindow.h"

namespace orvo {

// One entry per control, in the order of controls(); each entry's type name comes from its row's
// kind, and the window's object name names the form.
WidgetForm MainWindowForm(MainWindow& window) {
    QList<WidgetFormEntry> entries;
    entries.reserve(window.controls().size());
    for (const MainWindow::WindowControl& control : window.controls())
        entries.append({control.widget, QString::fromLatin1(TypeName(control.row->kind))});
    return WidgetForm(&window, window.objectName(), entries);
}

} // namespace orvo
