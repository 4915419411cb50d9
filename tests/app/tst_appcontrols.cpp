// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls: names, kinds, places, start values and lists, the order in which
// the settings code meets them, the "On Top" and "Clear all fields" buttons, and that every
// caption fits its control.

#include "app/aboutwindow.h"
#include "app/pushcheckbox.h"
#include "filelist/filelistview.h"
#include "presets/dropdowncombobox.h"
#include "settings/twips.h"
#include "standins.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QWindow>

using namespace orvo;
using namespace orvo::test;

class TestAppControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlsStandWhereTheTablesPutThem_data();
    void controlsStandWhereTheTablesPutThem();
    void everyTableRowIsAWidgetByName();
    void valueControlsComeInTheSettingsOrder();
    void startValues();
    void listsAndTypedTexts();
    void comboBoxesAnnounceTheirList();
    void onTopButton();
    void clearAllFields();
    void captionsFitTheirControls();
    void aboutCaptionsFitTheWindow();

private:
    // One launcher serves every test; each test builds its own main window on it.
    StandInLauncher launcher_;
};

void TestAppControls::controlsStandWhereTheTablesPutThem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("container"); // the parent's object name; a tab's page is "tab N"
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QRect>("twips");

    // A sample of every kind and every container, typed from the window's description.
    QTest::newRow("cmdGo") << "cmdGo"
                           << "QPushButton"
                           << "frmMain"
                           << "Go"
                           << "" << QRect(5100, 60, 840, 375);
    // The class is a check box, yet CaptionRoom below measures it as a push button because it is a
    // PushCheckBox.
    QTest::newRow("chkOntop") << "chkOntop"
                              << "orvo::PushCheckBox"
                              << "frmMain"
                              << "On Top"
                              << "Toggles \"Always On Top\"" << QRect(2580, 60, 840, 375);
    QTest::newRow("optDir") << "optDir"
                            << "QRadioButton"
                            << "Frame1"
                            << "Directory"
                            << "" << QRect(1100, 260, 1200, 255);
    QTest::newRow("lvMp3") << "lvMp3"
                           << "orvo::FileListView"
                           << "frmMain"
                           << ""
                           << "" << QRect(60, 1218, 4875, 1419);
    QTest::newRow("cmdAbout") << "cmdAbout"
                              << "QPushButton"
                              << "Frame2"
                              << "?"
                              << "About this program..." << QRect(5420, 960, 375, 315);
    // The tab control sits on the main window itself; controls shown on its pages report "tab N"
    // as their container.
    QTest::newRow("SSTab1") << "SSTab1"
                            << "orvo::TabControl"
                            << "frmMain"
                            << ""
                            << "" << QRect(60, 2719, 5900, 4807);
    // The long tooltip is compared whole, as one string joined from two literals.
    QTest::newRow("cmbPreset") << "cmbPreset"
                               << "orvo::DropDownComboBox"
                               << "tab 0"
                               << ""
                               << "A = artist; L = album; N = tracknumber; T = title; Y = year; "
                                  "C = comment; G = genre; X = disregard"
                               << QRect(3070, 480, 2015, 315);
    QTest::newRow("txtUser2") << "txtUser2"
                              << "QLineEdit"
                              << "tab 0"
                              << ""
                              << "Item=value" << QRect(1500, 3310, 4260, 285);
    QTest::newRow("chkMove") << "chkMove"
                             << "QCheckBox"
                             << "tab 1"
                             << "Move files to subdirectories"
                             << "--move" << QRect(2520, 2250, 3015, 195);
    QTest::newRow("Frame5") << "Frame5"
                            << "QGroupBox"
                            << "tab 2"
                            << ""
                            << "" << QRect(120, 2800, 5655, 1400);
    // The container is Frame5, which is itself placed on tab 2 in the row above, so the table's
    // nesting runs two levels deep here.
    QTest::newRow("cmdBrowse") << "cmdBrowse"
                               << "QPushButton"
                               << "Frame5"
                               << "..."
                               << "Browse" << QRect(5100, 940, 450, 285);
    QTest::newRow("cmbMethod2") << "cmbMethod2"
                                << "orvo::DropDownComboBox"
                                << "Frame4"
                                << ""
                                << "" << QRect(1950, 680, 1935, 315);
}

void TestAppControls::controlsStandWhereTheTablesPutThem() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, container);
    QFETCH(QString, caption);
    QFETCH(QString, tooltip);
    QFETCH(QRect, twips);

    MainWindow window(launcher_); // not shown: no resize rule has run yet
    QWidget* widget = window.control(name);
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), name);
    QCOMPARE(widget->metaObject()->className(), className);
    QWidget* parent = widget->parentWidget();
    // The tab pages have no object names the table can use, so each page is named "tab N" just
    // before the comparison; any other parent keeps its own name.
    for (int tab = 0; tab < TabControl::kTabCount; ++tab) {
        if (parent == window.tabControl()->page(tab))
            parent->setObjectName(QString("tab %1").arg(tab));
    }
    QCOMPARE(parent->objectName(), container);
    // Only buttons (their text) and group boxes (their title) have their caption compared; for
    // every other kind the caption column goes unchecked.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), caption);
    if (auto* frame = qobject_cast<QGroupBox*>(widget))
        QCOMPARE(frame->title(), caption);
    QCOMPARE(widget->toolTip(), tooltip);
    // Taking cmdGo as an example, (5100, 60, 840, 375) twips is (340, 4, 56, 25) pixels at 15
    // twips a pixel.
    QCOMPARE(widget->geometry(),
             TwipsToPixels(twips.x(), twips.y(), twips.width(), twips.height()));
}

void TestAppControls::everyTableRowIsAWidgetByName() {
    MainWindow window(launcher_);
    QSet<QWidget*> seen;
    for (const MainWindow::WindowControl& c : window.controls()) {
        QVERIFY2(c.widget, c.row->name);
        QCOMPARE(c.widget->objectName(), QString(c.row->name));
        QCOMPARE(window.control(c.row->name), c.widget);
        seen.insert(c.widget);
        // A label sizes itself to its caption, so only its top-left corner is held to the table.
        if (c.row->kind == ControlKind::Label) // sized to its caption, placed as the table says
            QCOMPARE(c.widget->pos(), TwipsToPixels(c.row->left, c.row->top, 0, 0).topLeft());
        else
            QCOMPARE(c.widget->geometry(),
                     TwipsToPixels(c.row->left, c.row->top, c.row->width, c.row->height));
    }
    // The set being as large as the list proves that no widget serves two rows.
    QCOMPARE(seen.size(), window.controls().size());
    QCOMPARE(seen.size(), 92);
    QCOMPARE(window.objectName(), QString("frmMain"));
    QCOMPARE(window.windowTitle(), QString("Orvo frontend"));
    // 6015 / 15 = 401 and 7590 / 15 = 506.
    QCOMPARE(window.size(), QSize(401, 506)); // 6015 by 7590 twips
    QVERIFY(!window.windowIcon().isNull());
    // The first size the icon offers must be 16 by 16.
    QCOMPARE(window.windowIcon().availableSizes().value(0), QSize(16, 16));
}

void TestAppControls::valueControlsComeInTheSettingsOrder() {
    const QStringList expected = {
        "chkRecursive",    "txtPathInput",  "optDir",         "optFiles",
        "chkMove",         "cmbOtherPl",    "txtPath",        "optPlaylists",
        "optOneplaylist",  "optPlaylist",   "txtUser2",       "txtUser1",
        "chkSecond",       "cmbMethod2",    "chkSortDesc",    "cmbMethod",
        "txtCustomName",   "optNameCustom", "optNameDir",     "optNameTags",
        "txtTitle",        "chkRmvID3v2",   "chkTestRename",  "chkTest",
        "chkCustomRename", "chkAutoRename", "chkCustom",      "chkAuto",
        "chkApe2",         "optName",       "optTag",         "chkCapsRenameFirst",
        "chkCapsFirst",    "txtComment",    "chkRemove",      "cmbNew",
        "cmbOld",          "cmbGenre",      "cmbOtherRename", "chkCapsRename",
        "cmbOther",        "chkOldType",    "chkCaps",        "txtYear",
        "txtArtist",       "txtAlbum",      "cmbPreset",      "chkOntop"};
    MainWindow window(launcher_);
    QStringList valueControls;
    QMap<QString, int> perType;
    for (const MainWindow::WindowControl& c : window.controls()) {
        // Only kinds that hold a value are listed, in the order window.controls() yields them,
        // which is the order the settings code writes and restores them.
        if (HoldsValue(c.row->kind)) {
            valueControls.append(c.row->name);
            ++perType[TypeName(c.row->kind)];
        }
    }
    QCOMPARE(valueControls, expected);
    // 19 + 10 + 10 + 9 = 48, the length of the expected list, so no value control is of any other
    // type.
    QCOMPARE(perType.value("CheckBox"), 19);
    QCOMPARE(perType.value("OptionButton"), 10);
    QCOMPARE(perType.value("TextBox"), 10);
    QCOMPARE(perType.value("ComboBox"), 9);
}

void TestAppControls::startValues() {
    MainWindow window(launcher_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList selected;
    for (const MainWindow::WindowControl& c : window.controls()) {
        // Every control starts enabled, even the ones that some option later disables.
        QVERIFY2(c.widget->isEnabled(), c.row->name);
        if (auto* option = qobject_cast<QRadioButton*>(c.widget); option && option->isChecked())
            selected.append(c.row->name);
        if (auto* check = qobject_cast<QCheckBox*>(c.widget))
            QVERIFY2(check->checkState() == Qt::Unchecked, c.row->name);
        if (auto* text = qobject_cast<QLineEdit*>(c.widget))
            QVERIFY2(text->text().isEmpty(), c.row->name);
        if (auto* combo = qobject_cast<QComboBox*>(c.widget))
            QVERIFY2(combo->currentText().isEmpty() && combo->isEditable(), c.row->name);
    }
    selected.sort();
    // The list is sorted so the check does not depend on the table order; exactly these three
    // option buttons start selected.
    QCOMPARE(selected, QStringList({"optFiles", "optNameTags", "optTag"}));
    // Files mode: the list is shown and the directory frame, with the About button, is not.
    QVERIFY(window.control("lvMp3")->isVisible());
    QVERIFY(!window.control("Frame2")->isVisible());
    QVERIFY(!window.control("cmdAbout")->isVisible());
    QCOMPARE(window.tabControl()->currentTab(), 0);
    QCOMPARE(window.fileList()->model()->headerData(0, Qt::Horizontal).toString(),
             QString("Files"));
}

void TestAppControls::listsAndTypedTexts() {
    MainWindow window(launcher_);
    auto* genre = window.control<QComboBox>("cmbGenre");
    // Besides the count, the first entry, a middle entry and the last are checked, which pins the
    // list's order at both ends.
    QCOMPARE(genre->count(), 148);
    QCOMPARE(genre->itemText(0), QString("A capella"));
    QCOMPARE(genre->itemText(43), QString("Drum & Bass"));
    QCOMPARE(genre->itemText(147), QString("Vocal"));
    const QStringList keys = {"tracknumber", "duration",    "size",      "name",
                              "path",        "basename",    "extension", "attrib",
                              "time_access", "time_create", "bitrate",   "channels",
                              "samplerate",  "format",      "artist",    "album",
                              "title",       "comment",     "genre",     "year"};
    // Both sort-method boxes carry the same twenty keys, in the same order.
    for (const char* name : {"cmbMethod", "cmbMethod2"}) {
        auto* method = window.control<QComboBox>(name);
        QStringList items;
        for (int i = 0; i < method->count(); ++i)
            items.append(method->itemText(i));
        QCOMPARE(items, keys);
    }
    // The preset box starts with no entries at all.
    QCOMPARE(window.control<QComboBox>("cmbPreset")->count(), 0);

    // Typed texts stay as typed: no completion from the list, no new entry on Enter.
    window.show();
    genre->setFocus();
    QTest::keyClicks(genre, "Ro");
    // "Ro" stays "Ro": no entry of the list is completed in.
    QCOMPARE(genre->currentText(), QString("Ro"));
    QTest::keyClicks(genre, "ckabilly");
    QTest::keyClick(genre, Qt::Key_Return);
    // Enter keeps the typed text and adds no entry, so the count stays at 148.
    QCOMPARE(genre->currentText(), QString("Rockabilly"));
    QCOMPARE(genre->count(), 148);
}

void TestAppControls::comboBoxesAnnounceTheirList() {
    MainWindow window(launcher_);
    window.show();
    int combos = 0;
    for (const MainWindow::WindowControl& c : window.controls()) {
        if (c.row->kind != ControlKind::ComboBox)
            continue;
        // Every combo box row must be built as a DropDownComboBox, since a plain QComboBox has no
        // droppingDown signal.
        auto* combo = qobject_cast<DropDownComboBox*>(c.widget);
        QVERIFY2(combo, c.row->name);
        ++combos;
    }
    QCOMPARE(combos, 9);
    auto* preset = window.control<DropDownComboBox>("cmbPreset");
    // An entry is added so that the popup has something to open.
    preset->addItem("A - T");
    bool listWasOpen = true;
    // The direct connection runs inside the emitting call and records whether the list was visible
    // at that moment; it starts at true, so only this lambda can make it false.
    connect(preset, &DropDownComboBox::droppingDown, this,
            [&] { listWasOpen = preset->view()->isVisible(); });
    QSignalSpy spy(preset, &DropDownComboBox::droppingDown);
    preset->showPopup();
    QCOMPARE(spy.count(), 1);
    QVERIFY(!listWasOpen); // the signal comes before the list opens
    preset->hidePopup();
}

void TestAppControls::onTopButton() {
    MainWindow window(launcher_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* onTop = window.control<PushCheckBox>("chkOntop");
    QVERIFY(onTop);
    const QPoint place = window.pos();

    // The click lands at (5, 5), near the corner of the face rather than on any indicator, which
    // is enough to toggle it.
    QTest::mouseClick(onTop, Qt::LeftButton, {}, QPoint(5, 5)); // anywhere on the face
    QCOMPARE(onTop->checkState(), Qt::Checked);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Both the widget's flags and the native window's flags are checked, so the hint must reach
    // the window system and not only the widget.
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    // Changing a widget's window flags hides it in Qt, so the window must be shown again, and at
    // the same place.
    QCOMPARE(window.pos(), place);

    // setChecked fires the same signal as a click, so the flag is cleared with no mouse event at
    // all.
    onTop->setChecked(false); // the program's change acts like a click
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.pos(), place);
}

namespace {

// What a value control shows: its text, or whether it is checked.
QVariant Shown(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    // Any other value control is taken to be a button, so check boxes and option buttons compare
    // as true or false.
    return qobject_cast<QAbstractButton*>(widget)->isChecked();
}

} // namespace

// "Clear all fields" empties the eight tag fields and nothing else: the genre list keeps its
// entries, and the scheme, the other options, the check boxes and the other tabs stay. The
// button also works while a removal check box has disabled the fields.
void TestAppControls::clearAllFields() {
    MainWindow window(launcher_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each field is filled with its own name, so each one's value before the click is distinct and
    // easy to tell apart in a failure message.
    for (const MainWindow::WindowControl& c : window.controls()) {
        if (auto* edit = qobject_cast<QLineEdit*>(c.widget))
            edit->setText(c.row->name);
        else if (auto* combo = qobject_cast<QComboBox*>(c.widget))
            combo->setEditText(c.row->name);
    }
    auto* genre = window.control<QComboBox>("cmbGenre");
    // Picking entry 3 replaces the genre's edit text with that entry, so the field holds a
    // selected list entry and not just typed text.
    genre->setCurrentIndex(3);
    // chkRemove is among these, so the fields are disabled when the button is clicked, which shows
    // that clearing still works then.
    for (const char* name : {"chkTest", "chkCaps", "chkOldType", "chkCustom", "chkRemove"})
        SetChecked(window, name, true);
    QMap<QString, QVariant> before;
    for (const MainWindow::WindowControl& c : window.controls()) {
        if (HoldsValue(c.row->kind))
            before.insert(c.row->name, Shown(c.widget));
    }

    // Click first switches to the tab the button lives on, so that the mouse click reaches a
    // visible widget.
    Click(window, "cmdClearAll");
    const QStringList cleared{"txtArtist",  "txtAlbum", "txtTitle", "txtYear",
                              "txtComment", "cmbGenre", "txtUser1", "txtUser2"};
    // Every value control recorded before is compared: the eight tag fields must be empty, and all
    // the others unchanged, option buttons and check boxes included.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QVariant now = Shown(window.control(it.key()));
        if (cleared.contains(it.key()))
            QVERIFY2(now.toString().isEmpty(), qPrintable(it.key()));
        else
            QVERIFY2(now == it.value(), qPrintable(it.key()));
    }
    // Clearing the genre box must not remove entries: its count still matches GenreNames().
    QCOMPARE(genre->count(), GenreNames().size());
    // An index of -1 means no entry is selected any more, not merely that the shown text is empty.
    QCOMPARE(genre->currentIndex(), -1);
}

namespace {

// The room a control leaves for its caption, as the style lays it out.
int CaptionRoom(QWidget* widget) {
    QStyleOptionButton option;
    option.initFrom(widget);
    // Push buttons, and PushCheckBox with them, use the push-button contents rect; plain check
    // boxes and option buttons use their own, which leaves out the indicator.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QRadioButton*>(widget))
        element = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<QCheckBox*>(widget) && !qobject_cast<PushCheckBox*>(widget))
        element = QStyle::SE_CheckBoxContents;
    // The width of that rect, as the style lays it out in the widget's own size, is the room the
    // caption gets.
    return widget->style()->subElementRect(element, &option, widget).width();
}

} // namespace

// Every caption is measured in its control's font against the width the table gives it (a label
// against its designed width, since it sizes itself to its caption), and its height against the
// control's height.
void TestAppControls::captionsFitTheirControls() {
    MainWindow window(launcher_);
    // The measurements mean something only in the fonts chosen for them (fonts-liberation).
    QCOMPARE(QFontInfo(window.font()).family(), QString("Liberation Sans"));
    QCOMPARE(QFontInfo(window.control("cmdAddPreset")->font()).family(),
             QString("Liberation Mono"));
    QStringList clipped;
    for (const MainWindow::WindowControl& c : window.controls()) {
        // Captions are stored as UTF-8 bytes in the table; a row with no caption is skipped.
        const QString caption = QString::fromUtf8(c.row->caption);
        if (caption.isEmpty())
            continue;
        const QFontMetrics metrics(c.widget->font());
        const int textWidth = metrics.horizontalAdvance(caption);
        const int width = TwipsToPixels(c.row->width);
        int room = width;
        // As an example, cmdGo is 840 twips, or 56 pixels, wide, and "Go" must fit the style's
        // contents rect inside those 56 pixels, which is narrower still.
        if (qobject_cast<QAbstractButton*>(c.widget))
            room = CaptionRoom(c.widget);
        else if (qobject_cast<QGroupBox*>(c.widget))
            room = width - 2 * metrics.averageCharWidth(); // the title is inset from the edges
        // The height check is just as strict: chkMove is 195 twips, or 13 pixels, tall, so its
        // font's line height must not exceed 13.
        if (textWidth > room || metrics.height() > TwipsToPixels(c.row->height))
            clipped.append(QString("%1 (%2 of %3 px)").arg(c.row->name).arg(textWidth).arg(room));
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(", ")));

    QTabBar* tabs = window.tabControl()->tabBar();
    // The right edge of the third tab must lie inside the tab control, so no tab is pushed off or
    // scrolled.
    QVERIFY(tabs->tabRect(2).right() < window.tabControl()->width());
    QCOMPARE(tabs->count(), 3);
    // Joining the three tab texts checks all of them, in order, with one comparison.
    QCOMPARE(tabs->tabText(0) + tabs->tabText(1) + tabs->tabText(2), QString("TagRenamePlaylist"));
}

void TestAppControls::aboutCaptionsFitTheWindow() {
    AboutWindow about(false);
    // Only direct children are counted, so widgets that a label or the button creates inside
    // itself are not included.
    QList<QWidget*> parts = about.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(parts.size(), 9); // seven labels, the line and OK
    for (QWidget* part : parts) {
        // right() is x + width - 1, so a value below the width means the part ends inside the
        // window.
        QVERIFY2(part->geometry().right() < about.width(), qPrintable(part->objectName()));
        if (auto* label = qobject_cast<QLabel*>(part))
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
    }
}

QTEST_MAIN(TestAppControls)
#include "tst_appcontrols.moc"
