// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/resizelayout.h"

#include "settings/twips.h"

#include <QWidget>

#include <algorithm>

namespace orvo {

namespace {

using P = ResizeRule::Property;
using B = ResizeRule::Basis;

// The vertical rules were drawn in the form's own vertical unit of 0.9156249 twips:
// 6739 units are 6170.4 twips and 5319 units 4870.2 twips.
const ResizeRule kRules[] = {
    {"lvMp3", P::Width, B::ScaleWidth, -120},
    {"lvMp3", P::Height, B::ScaleHeight, -6170.4},
    {"SSTab1", P::Top, B::ScaleHeight, -4870.2},
    {"SSTab1", P::Width, B::ScaleWidth, -115},
    {"Frame1", P::Width, B::ScaleWidth, -120},
    {"Frame2", P::Width, B::ScaleWidth, -120},
    {"txtPathInput", P::Width, B::Frame2Width, -660},
    {"cmdBrowseInput", P::Left, B::Frame2Width, -475},
    {"cmdAddPreset", P::Left, B::TabWidth, -770},
    {"cmdRmvPreset", P::Left, B::TabWidth, -455},
    {"cmdAddPresetOld", P::Left, B::TabWidth, -770},
    {"cmdRmvPresetOld", P::Left, B::TabWidth, -455},
    {"cmdAddPresetNew", P::Left, B::TabWidth, -770},
    {"cmdRmvPresetNew", P::Left, B::TabWidth, -455},
    {"cmdAddPresetOther", P::Left, B::TabWidth, -770},
    {"cmdRmvPresetOther", P::Left, B::TabWidth, -455},
    {"cmdAddPresetOtherRename", P::Left, B::TabWidth, -770},
    {"cmdRmvPresetOtherRename", P::Left, B::TabWidth, -455},
    {"cmdAddPresetOtherPl", P::Left, B::TabWidth, -770},
    {"cmdRmvPresetOtherPl", P::Left, B::TabWidth, -455},
    {"cmdBrowse", P::Left, B::TabWidth, -800},
    {"cmbPreset", P::Width, B::TabWidth, -3885},
    {"cmbOther", P::Width, B::TabWidth, -3650},
    {"cmbOld", P::Width, B::TabWidth, -3950},
    {"cmbNew", P::Width, B::TabWidth, -2415},
    {"cmbOtherRename", P::Width, B::TabWidth, -2415},
    {"txtAlbum", P::Width, B::TabWidth, -980},
    {"txtArtist", P::Width, B::TabWidth, -980},
    {"txtTitle", P::Width, B::TabWidth, -980},
    {"txtComment", P::Width, B::TabWidth, -980},
    {"txtUser1", P::Width, B::TabWidth, -1640},
    {"txtUser2", P::Width, B::TabWidth, -1640},
    {"Frame3", P::Width, B::TabWidth, -245},
    {"Frame4", P::Width, B::TabWidth, -245},
    {"Frame5", P::Width, B::TabWidth, -245},
    {"txtPath", P::Width, B::TabWidth, -2200},
    {"txtCustomName", P::Width, B::TabWidth, -1500},
    {"cmbOtherPl", P::Width, B::TabWidth, -2030},
};

// Changes one coordinate and keeps the other. Widths and heights stop at 0, so a very small client
// area gives zero-size controls instead of negative ones. Left and Top are not clamped and may go
// negative.
void SetProperty(QWidget* widget, P property, int pixels) {
    switch (property) {
    case P::Left:
        widget->move(pixels, widget->y());
        break;
    case P::Top:
        widget->move(widget->x(), pixels);
        break;
    case P::Width:
        widget->resize(std::max(pixels, 0), widget->height());
        break;
    case P::Height:
        widget->resize(widget->width(), std::max(pixels, 0));
        break;
    }
}

} // namespace

// Built once on the first call, in kRules order, and returned by reference for the rest of the
// run.
const QList<ResizeRule>& ResizeRules() {
    static const QList<ResizeRule> rules(std::begin(kRules), std::end(kRules));
    return rules;
}

// Each row sets its control's property to its basis plus its offset, in twips, and converts it to
// pixels only when it sets it. Rows run in order: the TabWidth and Frame2Width bases start at 0
// and take their values from the SSTab1 and Frame2 width rows, which come before every row that
// uses them. Example with a 9000-twip width: SSTab1 is 8885 wide, so cmbPreset gets 8885 - 3885 =
// 5000. Frame2 is 8880, so txtPathInput gets 8880 - 660 = 8220.
void ApplyResizeRules(int scaleWidth, int scaleHeight,
                      const std::function<QWidget*(const QString&)>& find) {
    // The two widths that later rows build on, as the rows that set them computed them.
    double bases[] = {double(scaleWidth), double(scaleHeight), 0, 0};
    for (const ResizeRule& rule : ResizeRules()) {
        // Bases keep unrounded twips, so fractional offsets such as -6170.4 add no rounding error
        // to later rows. Example with an 8000-twip height: lvMp3 height 1829.6, SSTab1 top 3129.8.
        const double value = bases[static_cast<int>(rule.basis)] + rule.offset;
        const QString name = QString::fromLatin1(rule.control);
        // The base is recorded before the lookup, so dependent rows still get their values even
        // when find returns no SSTab1 or Frame2.
        if (rule.property == P::Width && name == QLatin1String("SSTab1"))
            bases[static_cast<int>(B::TabWidth)] = value;
        if (rule.property == P::Width && name == QLatin1String("Frame2"))
            bases[static_cast<int>(B::Frame2Width)] = value;
        // A name that find does not resolve skips only that row.
        if (QWidget* widget = find(name))
            SetProperty(widget, rule.property, TwipsToPixels(value));
    }
}

} // namespace orvo
