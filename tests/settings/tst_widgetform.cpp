// SPDX-License-Identifier: GPL-3.0-or-later
// The widget adapter on a small real window: its values go through a settings file and back,
// and the window's own change handlers see the restore as the program's own changes.

#include "testfiles.h"

#include "settings/formstate.h"
#include "settings/widgetform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace orvo;
using namespace orvo::test;

namespace {

// Creates the widget as a child of the parent, so the parent's destruction deletes it, and sets
// its object name. The object name becomes the middle part of every key, as in
// "frmSmall.chkA.Value".
template <typename W> W* Make(QWidget* parent, const char* name) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Two option groups (one by container, one by QButtonGroup), an interlock that disables a text
// box, and a handler on every control that records what it saw.
class SmallWindow : public QWidget {
public:
    // Connect comes after Design, so the design-time setChecked and setText calls record nothing
    // in events. Only changes made later, by a test or by a load, reach the handlers.
    SmallWindow() {
        setObjectName(QStringLiteral("frmSmall"));
        label = Make<QLabel>(this, "Label1");
        chkA = Make<QCheckBox>(this, "chkA");
        chkLock = Make<QCheckBox>(this, "chkLock");
        // optX and optY share this group box as their parent, so the box is the group that keeps
        // them exclusive. optP and optQ are also tied together by the QButtonGroup below.
        auto* frame = Make<QGroupBox>(this, "Frame1");
        optX = Make<QRadioButton>(frame, "optX");
        optY = Make<QRadioButton>(frame, "optY");
        optP = Make<QRadioButton>(this, "optP");
        optQ = Make<QRadioButton>(this, "optQ");
        auto* group = new QButtonGroup(this);
        group->addButton(optP);
        group->addButton(optQ);
        txtName = Make<QLineEdit>(this, "txtName");
        txtPass = Make<QLineEdit>(this, "txtPass");
        // A password box is saved with an empty value, and a load leaves its text alone;
        // roundTripThroughFile expects "design" back after saving "secret".
        txtPass->setEchoMode(QLineEdit::Password);
        cmbScheme = Make<QComboBox>(this, "cmbScheme");
        // With the box editable, the edit text "%a" can be shown without being one of the two
        // items, and restoring it must not add a third.
        cmbScheme->setEditable(true);
        cmbScheme->addItems({QStringLiteral("%a - %t"), QStringLiteral("%n")});
        cmbFixed = Make<QComboBox>(this, "cmbFixed");
        cmbFixed->addItems({QStringLiteral("one"), QStringLiteral("two")});
        lvFiles = Make<QTreeWidget>(this, "lvFiles");
        lvFiles->setColumnCount(2);
        // Without this, the last section would stretch to fill the view, and section 1 would not
        // keep the exact width the tests set and compare.
        lvFiles->header()->setStretchLastSection(false);
        hsb = Make<QScrollBar>(this, "hsb");
        sld = Make<QSlider>(this, "sld");
        Design();
        Connect();
    }

    // These are the values a window has before any load. A missing or refused stored value must
    // leave them as they are, for example section 0 at 50 pixels and the left edge at 20.
    void Design() {
        optX->setChecked(true);
        optP->setChecked(true);
        txtName->setText(QStringLiteral("design"));
        txtPass->setText(QStringLiteral("design"));
        lvFiles->header()->resizeSection(0, 50);
        lvFiles->header()->resizeSection(1, 50);
        hsb->setRange(0, 100);
        sld->setRange(0, 100);
        setGeometry(20, 30, 300, 200);
    }

    // Each handler appends a name to events, so a test can check which handlers a load fired and
    // in what order. Option buttons record only when they become checked. chkLock is the
    // interlock: checking it disables txtName.
    void Connect() {
        connect(chkA, &QCheckBox::toggled, this, [this] { events << "chkA"; });
        connect(chkLock, &QCheckBox::toggled, this, [this](bool on) {
            events << "chkLock";
            txtName->setEnabled(!on);
        });
        for (QRadioButton* option : {optX, optY, optP, optQ}) {
            connect(option, &QRadioButton::toggled, this, [this, option](bool on) {
                if (on)
                    events << option->objectName();
            });
        }
        connect(txtName, &QLineEdit::textChanged, this, [this] { events << "txtName"; });
        connect(cmbScheme, &QComboBox::editTextChanged, this, [this] { events << "cmbScheme"; });
    }

    // The order of this list is the order in which a load applies values and so fires handlers,
    // whatever the order of lines in the file. A Label entry produces no line in the saved file.
    QList<WidgetFormEntry> Entries() {
        return {{label, "Label"},        {chkA, "CheckBox"},     {chkLock, "CheckBox"},
                {optX, "OptionButton"},  {optY, "OptionButton"}, {optP, "OptionButton"},
                {optQ, "OptionButton"},  {txtName, "TextBox"},   {txtPass, "TextBox"},
                {cmbScheme, "ComboBox"}, {cmbFixed, "ComboBox"}, {lvFiles, "ListView"},
                {hsb, "HScrollBar"},     {sld, "Slider"}};
    }

    // A fresh adapter over this window is built for each call; the window's object name "frmSmall"
    // is the prefix of every key.
    void Save(const QString& path) {
        WidgetForm form(this, objectName(), Entries());
        SaveFormState(form, path, true);
    }

    void Load(const QString& path) {
        WidgetForm form(this, objectName(), Entries());
        LoadFormState(form, path, false);
    }

    QLabel* label;
    QCheckBox *chkA, *chkLock;
    QRadioButton *optX, *optY, *optP, *optQ;
    QLineEdit *txtName, *txtPass;
    QComboBox *cmbScheme, *cmbFixed;
    QTreeWidget* lvFiles;
    QScrollBar* hsb;
    QSlider* sld;
    // Names recorded by the handlers, oldest first.
    QStringList events;
};

} // namespace

class TestWidgetForm : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init before each test function. It removes the file so that no test reads what
    // an earlier one wrote. The directory itself lives as long as the test object.
    void init() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("Orvo frontend.ini"));
        QFile::remove(path_);
    }

    void roundTripThroughFile() {
        SmallWindow saved;
        saved.setGeometry(100, 50, 400, 300);
        saved.chkA->setChecked(true);
        saved.optY->setChecked(true);
        saved.optQ->setChecked(true);
        saved.txtName->setText(QStringLiteral("Name"));
        saved.txtPass->setText(QStringLiteral("secret"));
        saved.cmbScheme->setEditText(QStringLiteral("%a"));
        saved.cmbFixed->setCurrentIndex(1);
        saved.lvFiles->header()->resizeSection(0, 120);
        saved.lvFiles->header()->resizeSection(1, 80);
        saved.hsb->setValue(30);
        saved.sld->setValue(70);
        saved.Save(path_);

        // Positions and sizes are stored as the outer frame's pixels times 15. Column widths
        // follow the same rule: 120 becomes 1800 and 80 becomes 1200.
        const QRect frame = saved.frameGeometry();
        const QStringList expected = {
            "[Form Data]",
            "frmSmall.Left=" + QString::number(frame.x() * 15),
            "frmSmall.Top=" + QString::number(frame.y() * 15),
            "frmSmall.Height=" + QString::number(frame.height() * 15),
            "frmSmall.Width=" + QString::number(frame.width() * 15),
            "frmSmall.Tag=",
            "frmSmall.WindowState=",
            "[Control Data]",
            "frmSmall.lvFiles.ColumnHeader.Item(1).Width=1800",
            "frmSmall.lvFiles.ColumnHeader.Item(2).Width=1200",
            "frmSmall.chkA.Value=1",
            "frmSmall.chkLock.Value=0",
            "frmSmall.optX.Value=False",
            "frmSmall.optY.Value=True",
            "frmSmall.optP.Value=False",
            "frmSmall.optQ.Value=True",
            "frmSmall.txtName.Value=Name",
            "frmSmall.txtPass.Value=",
            "frmSmall.cmbScheme.Value=%a",
            "frmSmall.cmbFixed.Value=two",
            "frmSmall.hsb.Value=30",
            "frmSmall.sld.Value=70",
        };
        // The file uses CRLF line ends, and the final CRLF leaves an empty last element after the
        // split. Column widths come before the other controls even though lvFiles is late in
        // Entries. Label has no line.
        QCOMPARE(QString::fromUtf8(ReadAll(path_)).split(QStringLiteral("\r\n")),
                 expected + QStringList{""});

        // A new window starts from the design values, so every check below proves the load changed
        // it.
        SmallWindow loaded;
        loaded.Load(path_);
        QCOMPARE(loaded.frameGeometry(), frame);
        QVERIFY(loaded.chkA->isChecked());
        QVERIFY(!loaded.optX->isChecked() && loaded.optY->isChecked());
        QVERIFY(!loaded.optP->isChecked() && loaded.optQ->isChecked());
        QCOMPARE(loaded.txtName->text(), QStringLiteral("Name"));
        // The password was never written, so the design text stays.
        QCOMPARE(loaded.txtPass->text(), QStringLiteral("design"));
        QCOMPARE(loaded.cmbScheme->currentText(), QStringLiteral("%a"));
        QCOMPARE(loaded.cmbScheme->count(), 2); // the edit text added no entry
        QCOMPARE(loaded.cmbFixed->currentText(), QStringLiteral("two"));
        QCOMPARE(loaded.lvFiles->header()->sectionSize(0), 120);
        QCOMPARE(loaded.lvFiles->header()->sectionSize(1), 80);
        QCOMPARE(loaded.hsb->value(), 30);
        QCOMPARE(loaded.sld->value(), 70);
    }

    // A window is framed only when first shown: the outer size saved from a shown window comes
    // back as the outer size, not as the inner one (which would grow by the frame every start).
    void shownWindowKeepsItsOuterSize() {
        SmallWindow saved;
        saved.show();
        QVERIFY(QTest::qWaitForWindowExposed(&saved));
        // On a shown window, setGeometry sets the inner geometry, so the frame is larger than 360
        // by 240.
        saved.setGeometry(120, 90, 360, 240);
        const QRect frame = saved.frameGeometry();
        QVERIFY(frame.size() != saved.size()); // the platform gives the window a frame
        saved.Save(path_);

        SmallWindow loaded;
        loaded.Load(path_);
        loaded.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loaded));
        // QTRY_COMPARE polls until the values match or it times out, because the frame can settle
        // only after the window is exposed.
        QTRY_COMPARE(loaded.frameGeometry(), frame);
        QCOMPARE(loaded.size(), saved.size());
        loaded.resize(300, 200); // later sizes are the user's
        QCOMPARE(loaded.size(), QSize(300, 200));
    }

    // Anything but exactly "True" clears the button, and no other button of its group gets
    // checked in its place, whether the group is its container or a QButtonGroup.
    void optionNotTrueIsCleared_data() {
        // The "missing" row writes no option lines at all. The other rows write the value for optX
        // and optP, which both start checked from Design.
        QTest::addColumn<QString>("stored");
        QTest::newRow("true in small letters") << "true";
        QTest::newRow("1") << "1";
        QTest::newRow("missing") << "";
    }

    void optionNotTrueIsCleared() {
        QFETCH(QString, stored);
        QStringList lines = {"[Control Data]"};
        if (!stored.isEmpty())
            lines << "frmSmall.optX.Value=" + stored << "frmSmall.optP.Value=" + stored;
        WriteAll(path_, Lines(lines));
        SmallWindow window;
        // Clearing events here means only handler calls made by the load are counted.
        window.events.clear();
        window.Load(path_);
        for (QRadioButton* option : {window.optX, window.optY, window.optP, window.optQ})
            QVERIFY2(!option->isChecked(), qPrintable(option->objectName()));
        // The filter on "opt" matches all four button names. Unchecking a button fires
        // toggled(false), which the handlers skip, so an empty result means no button became
        // checked.
        QVERIFY(window.events.filter(QStringLiteral("opt")).isEmpty());
    }

    // optY comes after optX, and optQ after optP, in Entries. So each later button is applied last
    // and stays checked.
    void twoOptionsBothTrueLaterWins() {
        WriteAll(path_,
                 Lines({"[Control Data]", "frmSmall.optX.Value=True", "frmSmall.optY.Value=True",
                        "frmSmall.optP.Value=True", "frmSmall.optQ.Value=True"}));
        SmallWindow window;
        window.Load(path_);
        QVERIFY(!window.optX->isChecked() && window.optY->isChecked());
        QVERIFY(!window.optP->isChecked() && window.optQ->isChecked());
    }

    // The handlers run as the values arrive, in the control order; an interlock's effect stays.
    void handlersSeeRestoreOrder() {
        // The lines are written in reverse of the control order, so the expected events show that
        // the load follows the Entries order.
        WriteAll(path_, Lines({"[Control Data]", "frmSmall.cmbScheme.Value=x",
                               "frmSmall.txtName.Value=abc", "frmSmall.optY.Value=True",
                               "frmSmall.optP.Value=True", "frmSmall.chkLock.Value=1",
                               "frmSmall.chkA.Value=1"}));
        SmallWindow window;
        window.events.clear();
        window.Load(path_);
        // optP was selected already: set to true, it reacts all the same.
        QCOMPARE(window.events,
                 QStringList({"chkA", "chkLock", "optY", "optP", "txtName", "cmbScheme"}));
        // chkLock=1 fired the interlock and disabled txtName; applying txtName's value afterwards
        // does not enable it again.
        QVERIFY(!window.txtName->isEnabled());
    }

    // Each value falls outside what its control accepts. 5 is not a check state, 500 is above the
    // range 0 to 100, and -1 is below it. "three" is not an item of a fixed list, and -15 is a
    // negative width. All of them must leave the design value.
    void refusedValuesLeaveTheDesign() {
        WriteAll(path_, Lines({"[Control Data]", "frmSmall.chkA.Value=5", "frmSmall.hsb.Value=500",
                               "frmSmall.sld.Value=-1", "frmSmall.cmbFixed.Value=three",
                               "frmSmall.lvFiles.ColumnHeader.Item(1).Width=-15"}));
        SmallWindow window;
        window.Load(path_);
        QCOMPARE(window.chkA->checkState(), Qt::Unchecked);
        QCOMPARE(window.hsb->value(), 0);
        QCOMPARE(window.sld->value(), 0);
        QCOMPARE(window.cmbFixed->currentText(), QStringLiteral("one"));
        QCOMPARE(window.cmbFixed->count(), 2);
        QCOMPARE(window.lvFiles->header()->sectionSize(0), 50);
    }

    // A partly checked box is written as 2, after 0 for unchecked and 1 for checked, and reads
    // back as partly checked.
    void partlyCheckedBoxIsTwo() {
        SmallWindow saved;
        saved.chkA->setCheckState(Qt::PartiallyChecked);
        saved.Save(path_);
        QVERIFY(ReadAll(path_).contains("frmSmall.chkA.Value=2\r\n"));
        SmallWindow loaded;
        loaded.Load(path_);
        QCOMPARE(loaded.chkA->checkState(), Qt::PartiallyChecked);
    }

    // After the window is maximized, Left is still 300, the design left edge of 20 times 15, so
    // the normal geometry is what gets written. The maximized state is stored as WindowState=2,
    // and the dynamic property "Tag" is saved and restored as text.
    void maximizedWindow() {
        SmallWindow saved;
        saved.Save(path_);
        saved.setWindowState(Qt::WindowMaximized);
        saved.setProperty("Tag", QStringLiteral("t"));
        saved.Save(path_);
        const QByteArray file = ReadAll(path_);
        QVERIFY(file.contains("frmSmall.Left=300\r\n")); // the normal geometry stays
        QVERIFY(file.contains("frmSmall.Tag=t\r\nfrmSmall.WindowState=2\r\n"));
        SmallWindow loaded;
        loaded.Load(path_);
        QVERIFY(loaded.windowState() & Qt::WindowMaximized);
        QCOMPARE(loaded.property("Tag").toString(), QStringLiteral("t"));
    }

private:
    // One temporary directory serves all test functions and is removed with the test object. The
    // file name contains a space.
    QTemporaryDir dir_;
    QString path_;
};

// QTEST_MAIN supplies main, which creates the application object and runs each private slot of the
// class as a test, with init before each one.
QTEST_MAIN(TestWidgetForm)
#include "tst_widgetform.moc"
