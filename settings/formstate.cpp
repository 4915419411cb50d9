// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/formstate.h"

#include "settings/settingslocation.h"

#include <QFile>

namespace orvo {
namespace {

// A step that fails (a form or control that throws) ends there; the caller goes on with the
// next step, and nothing reaches the window's load or close handling.
template <typename Step> void RunStep(Step&& step) {
    try {
        step();
    } catch (...) {
    }
}

} // namespace

void SaveFormState(Form& form, const QString& fileName, bool saveTexts) {
    const QString file = ResolveSettingsFile(fileName);
    RunStep([&] { SaveFormGeometry(form, file); });
    RunStep([&] { SaveControlLayout(form, file); });
    RunStep([&] { SaveControlValues(form, file, saveTexts); });
}

void LoadFormState(Form& form, const QString& fileName, bool reset) {
    QString file;
    RunStep([&] { file = ResolveSettingsFile(fileName); });
    if (reset) {
        QFile::remove(file);
        return;
    }
    RunStep([&] { LoadFormGeometry(form, file); });
    RunStep([&] { LoadControlLayout(form, file); });
    RunStep([&] { LoadControlValues(form, file); });
}

} // namespace orvo
