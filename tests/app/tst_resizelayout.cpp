// SPDX-License-Identifier: GPL-3.0-or-later
// The resize layout of the main window: the table's places at the initial size, how the controls
// follow a larger window, the smallest size, and the minimized window.

#include "app/resizelayout.h"
#include "filelist/filelistview.h"
#include "settings/twips.h"
#include "standins.h"

#include <QHeaderView>

using namespace orvo;
using namespace orvo::test;

namespace {

// The place and size of every control, by name, relative to its container.
QHash<QString, QRect> Geometries(const MainWindow& window) {
    // QHash::insert replaces an existing key, so each control name keeps one rectangle.
    QHash<QString, QRect> places;
    for (const MainWindow::WindowControl& c : window.controls())
        places.insert(c.row->name, c.widget->geometry());
    return places;
}

QRect TableRect(const char* name) {
    // The design table's place for the named control, converted from twips to pixels.
    const ControlRow* row = FindControlRow(name);
    return TwipsToPixels(row->left, row->top, row->width, row->height);
}

// 1005 twips: the nearest whole number of pixels to 1000 twips.
constexpr int kGrowth = 67;

} // namespace

class TestResizeLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void initialSizeGivesTheTablePlaces();
    void controlsFollowALargerWindow_data();
    void controlsFollowALargerWindow();
    void windowCannotShrinkBelowItsFirstSize();
    void minimizedWindowIsLeftAlone();

private:
    StandInLauncher launcher_;
    MainWindow* window_ = nullptr;
};

void TestResizeLayout::init() {
    // A new window per test function and data row, so earlier resizes do not carry over.
    window_ = new MainWindow(launcher_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void TestResizeLayout::cleanup() {
    delete window_;
    window_ = nullptr;
}

void TestResizeLayout::initialSizeGivesTheTablePlaces() {
    // 6015 by 7590 twips at 15 twips a pixel is 401 by 506.
    QCOMPARE(window_->size(), QSize(401, 506));
    // The rule count is pinned, so adding or dropping a rule fails here until the expectations
    // below are updated.
    QCOMPARE(ResizeRules().size(), 38);
    for (const MainWindow::WindowControl& c : window_->controls()) {
        if (c.row->kind == ControlKind::Label)
            continue; // sized to their captions; no rule touches them
        QRect expected = TableRect(c.row->name);
        if (QByteArray(c.row->name) == "lvMp3")
            expected.setWidth(TwipsToPixels(5895)); // the width of the frames above and below
        QVERIFY2(c.widget->geometry() == expected, c.row->name);
    }
    // The list's only column fills the list.
    QCOMPARE(window_->fileList()->columnWidth(0), window_->fileList()->viewport()->width());
}

void TestResizeLayout::controlsFollowALargerWindow_data() {
    // One growth of kGrowth pixels in width, one in height and one in both.
    QTest::addColumn<QSize>("growth");
    QTest::newRow("wider") << QSize(kGrowth, 0);
    QTest::newRow("taller") << QSize(0, kGrowth);
    QTest::newRow("both") << QSize(kGrowth, kGrowth);
}

void TestResizeLayout::controlsFollowALargerWindow() {
    QFETCH(QSize, growth);
    const QHash<QString, QRect> before = Geometries(*window_);
    window_->resize(window_->size() + growth);
    const QHash<QString, QRect> after = Geometries(*window_);

    const int dx = growth.width(), dy = growth.height();
    // Starting from the old places means that every control not listed below must keep its exact
    // rectangle.
    QHash<QString, QRect> expected = before;
    // widen keeps the left edge and adds dx to the width; shift moves the control right by dx;
    // with dx 0 both leave it unchanged.
    auto widen = [&](const QString& name) { expected[name].setWidth(before[name].width() + dx); };
    auto shift = [&](const QString& name) { expected[name].translate(dx, 0); };
    for (const char* name :
         {"lvMp3",    "SSTab1",     "Frame1",        "Frame2",         "txtPathInput", "cmbPreset",
          "cmbOther", "cmbOld",     "cmbNew",        "cmbOtherRename", "txtAlbum",     "txtArtist",
          "txtTitle", "txtComment", "txtUser1",      "txtUser2",       "Frame3",       "Frame4",
          "Frame5",   "txtPath",    "txtCustomName", "cmbOtherPl"})
        widen(name);
    for (const char* name :
         {"cmdBrowseInput", "cmdAddPreset", "cmdRmvPreset", "cmdAddPresetOld", "cmdRmvPresetOld",
          "cmdAddPresetNew", "cmdRmvPresetNew", "cmdAddPresetOther", "cmdRmvPresetOther",
          "cmdAddPresetOtherRename", "cmdRmvPresetOtherRename", "cmdAddPresetOtherPl",
          "cmdRmvPresetOtherPl", "cmdBrowse"})
        shift(name);
    // Height growth goes to the list alone; SSTab1 moves down by the same dy and keeps its height.
    expected["lvMp3"].setHeight(before["lvMp3"].height() + dy);
    expected["SSTab1"].translate(0, dy);

    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(after[it.key()] == it.value(), qPrintable(it.key()));
    // The only column is fitted again after the resize.
    QCOMPARE(window_->fileList()->columnWidth(0), window_->fileList()->viewport()->width());
}

void TestResizeLayout::windowCannotShrinkBelowItsFirstSize() {
    window_->resize(window_->size() + QSize(kGrowth, kGrowth));
    // Asked for less than its first size, the window stays at 401 by 506 even after growing, and
    // the tab control and the list return to their table places.
    window_->resize(200, 300);
    QCOMPARE(window_->size(), QSize(401, 506));
    QCOMPARE(window_->control("SSTab1")->geometry(), TableRect("SSTab1"));
    QCOMPARE(window_->control("lvMp3")->height(), TableRect("lvMp3").height());
}

void TestResizeLayout::minimizedWindowIsLeftAlone() {
    const QHash<QString, QRect> before = Geometries(*window_);
    window_->showMinimized();
    QVERIFY(window_->isMinimized());
    // The resize is made while the window is minimized; the whole hash must equal the snapshot, so
    // no control moved.
    window_->resize(window_->size() + QSize(kGrowth, kGrowth));
    QCOMPARE(Geometries(*window_), before);

    window_->showNormal(); // restoring lays the controls out again
    QVERIFY(!window_->isMinimized());
    // The growth made while minimized shows up on restore: SSTab1 is kGrowth wider and kGrowth
    // lower.
    QCOMPARE(window_->control("SSTab1")->width(), before["SSTab1"].width() + kGrowth);
    QCOMPARE(window_->control("SSTab1")->y(), before["SSTab1"].y() + kGrowth);
}

QTEST_MAIN(TestResizeLayout)
#include "tst_resizelayout.moc"
