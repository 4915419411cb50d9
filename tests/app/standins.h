// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stand-ins and helpers shared by the window tests.

#include "app/controltable.h"
#include "app/mainwindow.h"
#include "app/tabcontrol.h"
#include "base/jobclaim.h"
#include "platform/launcher.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

namespace orvo::test {

// Records the scripts it is asked to start, and the whole requests; fails on request.
class StandInLauncher : public Launcher {
public:
    bool Start(const LaunchRequest& request, QString* error) override {
        const QString& script = request.script;
        started.append(script);
        requests.append(request);
        // As the job's tool does once it has read the job files.
        const QString claim = QFileInfo(script).dir().filePath(kJobClaimName);
        ReleaseJobClaim(claim, JobClaimToken(claim));
        if (fail)
            *error = QStringLiteral("No terminal could be started.");
        return !fail;
    }
    QStringList started;
    QList<LaunchRequest> requests;
    bool fail = false;
};

// Selects the tab the control lives on, then clicks it as a user would: on the indicator of a
// check box or option button, in the middle of anything else.
inline void Click(MainWindow& window, const char* name) {
    const ControlRow* row = FindControlRow(QString::fromLatin1(name));
    if (row && row->tab >= 0)
        window.tabControl()->setCurrentTab(row->tab);
    QWidget* widget = window.control(QString::fromLatin1(name));
    const bool indicator =
        row && (row->kind == ControlKind::CheckBox || row->kind == ControlKind::OptionButton);
    const QPoint at = indicator ? QPoint(6, widget->height() / 2) : widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// Sets a check box or option button the way the program would, without a click.
inline void SetChecked(MainWindow& window, const char* name, bool checked) {
    window.control<QAbstractButton>(QString::fromLatin1(name))->setChecked(checked);
}

} // namespace orvo::test
