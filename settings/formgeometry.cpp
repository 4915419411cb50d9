// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/formstate.h"
#include "settings/statekeys.h"
#include "settings/valuetext.h"

#include <algorithm>

namespace orvo {
namespace {

using namespace statekeys;

struct GeometryKey {
    const char16_t* suffix;
    void (Form::*set)(int);
    int (QRect::*get)() const;
};

// The order in which the keys are written and restored.
constexpr GeometryKey kGeometryKeys[] = {
    {u".Left", &Form::SetLeft, &QRect::left},
    {u".Top", &Form::SetTop, &QRect::top},
    {u".Height", &Form::SetHeight, &QRect::height},
    {u".Width", &Form::SetWidth, &QRect::width},
};

QString Key(const Form& form, const char16_t* suffix) {
    return form.Name() + QString::fromUtf16(suffix);
}

// Applies the four stored keys in order; false at the first value that is no number.
bool ApplyStoredRect(Form& form, const QString& fileName) {
    for (const GeometryKey& entry : kGeometryKeys) {
        const QString text = ReadKey(fileName, FormData(), Key(form, entry.suffix));
        if (text.isEmpty())
            continue;
        // 32-bit: a left edge past 32767 twips is common with a second monitor or a 4K screen.
        const std::optional<int> twips = ToWholeNumber32(text);
        if (!twips)
            return false;
        (form.*entry.set)(*twips);
    }
    return true;
}

// A window saved on a monitor that is gone would open where nobody can reach it; it goes to
// the middle of the primary screen (its top-left corner when it is larger than the screen).
void KeepOnScreen(Form& form) {
    const QList<QRect> screens = form.AvailableScreens();
    const QRect window = form.Geometry();
    if (screens.isEmpty() || std::any_of(screens.begin(), screens.end(),
                                         [&](const QRect& s) { return s.intersects(window); }))
        return;
    const QRect primary = screens.front();
    form.SetLeft(primary.left() + std::max(0, (primary.width() - window.width()) / 2));
    form.SetTop(primary.top() + std::max(0, (primary.height() - window.height()) / 2));
}

} // namespace

void SaveFormGeometry(const Form& form, const QString& fileName) {
    const WindowState state = form.State();
    if (state == WindowState::Minimized)
        return;
    if (state == WindowState::Normal) {
        const QRect geometry = form.Geometry();
        for (const GeometryKey& entry : kGeometryKeys)
            WriteKey(fileName, FormData(), Key(form, entry.suffix),
                     QString::number((geometry.*entry.get)()));
    }
    WriteKey(fileName, FormData(), Key(form, u".Tag"), form.Tag());
    WriteKey(fileName, FormData(), Key(form, u".WindowState"),
             state == WindowState::Maximized ? QStringLiteral("2") : QString());
}

void LoadFormGeometry(Form& form, const QString& fileName) {
    const QRect before = form.Geometry();
    const bool complete = ApplyStoredRect(form, fileName);
    // Checked before maximizing, so that the window maximizes on a screen that is there.
    if (form.Geometry() != before)
        KeepOnScreen(form);
    if (!complete)
        return;
    const QString tag = ReadKey(fileName, FormData(), Key(form, u".Tag"));
    if (!tag.isEmpty())
        form.SetTag(tag);
    // Any text maximizes, also a "0" or "1" written by hand.
    if (!ReadKey(fileName, FormData(), Key(form, u".WindowState")).isEmpty())
        form.SetState(WindowState::Maximized);
}

} // namespace orvo
