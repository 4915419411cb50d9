// SPDX-License-Identifier: GPL-3.0-or-later
// The form state engine on a form made of test doubles, one control of every type it knows.

#include "fakeform.h"
#include "testfiles.h"

#include "settings/formstate.h"
#include "settings/settingslocation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvo;
using namespace orvo::test;

namespace {

// The predicate that AddEveryType and restoreValue hand to Accepting for a CheckBox's Value. It
// passes only a value that converts to an integer from 0 to 2. For example, "abc" fails toInt, so
// ok stays false, and 5 converts but fails n <= 2. The rows "check 5 refused" and "check no
// number" rely on this guard to expect the earlier value to stay.
bool AcceptCheck(const QVariant& v) {
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n >= 0 && n <= 2;
}

// One control of every type, in an order that mixes them, with array members among them.
void AddEveryType(FakeForm& form) {
    // The order of these Add calls fixes the positions that tests reach through form.At. Counting
    // from Label1 at 0, txtName is 4, txtPass 5, xtv 14, xlv 15 and cmdGo 23. Inserting or moving
    // a control here shifts those indexes. Label1 has no value of its own: the expected file holds
    // no Label1 key, and a stored Label1.Value is never restored.
    form.Add("Label", "Label1");
    form.Add("CheckBox", "chkA").With("Value", 1).Accepting("Value", AcceptCheck);
    form.Add("OptionButton", "optA").With("Value", true);
    form.Add("OptionButton", "optB").With("Value", false);
    form.Add("TextBox", "txtName")
        .With("Text", QString::fromUtf8("Bj\xc3\xb6rk"))
        .With("PasswordChar", QString());
    // A non-empty PasswordChar makes the save write an empty "txtPass.Value=" although the Text is
    // "secret". On load, that empty value restores nothing, so the Text stays "secret".
    form.Add("TextBox", "txtPass").With("Text", "secret").With("PasswordChar", "*");
    // An empty combo text still writes its key, as "cmbMode.Value=", unlike the empty folder tree
    // below.
    form.Add("ComboBox", "cmbMode").With("Text", QString());
    form.Add("HScrollBar", "hsb").With("Value", 12);
    // Saving copies -3 and 40000 through unchanged. Restoring 40000 into a Slider is refused as
    // past 16 bits, as the restoreValue row "slider past 16 bits" shows.
    form.Add("VScrollBar", "vsb").With("Value", -3);
    form.Add("Slider", "sld").With("Value", 40000);
    // With an empty SelectedFolder, no tvw key appears in kEveryTypeFile at all. A stored
    // tvw.Value is still restored into SelectedFolder on load.
    form.Add("FolderTreeview", "tvw").With("SelectedFolder", QString());
    form.Add("DriveListBox", "drv").With("Drive", "c:");
    form.Add("DirListBox", "dir").With("Path", "/music");
    form.Add("FileListBox", "fil").With("Path", "/music/a");
    // Both CurrentFolder and RootFolder are saved, but a load restores only CurrentFolder. The
    // stored "/never-read" never reaches the control, so At(14) keeps "/".
    form.Add("CcXploreTreeView", "xtv").With("CurrentFolder", "/music").With("RootFolder", "/");
    // The empty Pattern is saved as "*.*" and is also set back on the control as "*.*", which
    // saveWritesEveryTypeInOrder checks through At(15).
    form.Add("CcXploreListView", "xlv").With("CurrentFolder", "/music").With("Pattern", QString());
    // The array index 3 does not appear in this control's keys. Its lines are
    // "frmTest.xla.CurrentFolder" and "frmTest.xla.Pattern", while the log names the control as
    // "xla(3)". With no Pattern key stored, a load first sets an empty pattern and then "*.*".
    form.Add("CcXploreListView", "xla", 3).With("CurrentFolder", "/x").With("Pattern", "*.mp3");
    // Unlike the explorer list, CheckBox array members save under keys that carry the index, such
    // as "chkArr(0).Value" and "chkArr(1).Value".
    form.Add("CheckBox", "chkArr", 0).With("Value", 0);
    form.Add("CheckBox", "chkArr", 1).With("Value", 2);
    // The Count of 2 decides how many column widths are saved and restored. The file key spells
    // "ColumnHeader" while the property is "ColumnHeaders". The 1200.5 is saved as written, but
    // restoring it rounds half to even, to 1200, as the restoreLayout rows show.
    form.Add("ListView", "lvFiles")
        .With("ColumnHeaders.Count", 2)
        .With("ColumnHeaders.Item(1).Width", 2400)
        .With("ColumnHeaders.Item(2).Width", 1200.5);
    // The band's NewRow true is saved as "True". A load logs it back in lower case
    // ("NewRow=false"), because the value passes through a boolean.
    form.Add("CoolBar", "cbr")
        .With("Bands.Count", 1)
        .With("Bands.Item(1).NewRow", true)
        .With("Bands.Item(1).Position", 1)
        .With("Bands.Item(1).Height", 390)
        .With("Bands.Item(1).Width", 4800);
    // A non-array divider saves Left, Top, Height and Width without an Index line. A load writes
    // lowercase "left" and "top" properties but "Height" and "Width" as spelled.
    form.Add("SlidingDivider", "divA")
        .With("Left", 3000)
        .With("Top", 0)
        .With("Height", 6000)
        .With("Width", 60);
    // An array member divider first writes an "Index=2" line under its own key. On load, that
    // stored index picks whose keys the geometry is read from, as layoutOfArrayMembers shows.
    form.Add("SlidingDivider", "divB", 2)
        .With("Left", 10)
        .With("Top", 20)
        .With("Height", 30)
        .With("Width", 40);
    // cmdGo has a Value property, yet no cmdGo key is saved. The stored "cmdGo.Value=True" is
    // ignored on load, so At(23) stays false.
    form.Add("CommandButton", "cmdGo").With("Value", false);
}

// What a save of AddEveryType's form writes: geometry, then layout, then values.
const QStringList kEveryTypeFile = {
    "[Form Data]",
    "frmTest.Left=1500",
    "frmTest.Top=1200",
    "frmTest.Height=7500",
    "frmTest.Width=9000",
    "frmTest.Tag=",
    "frmTest.WindowState=",
    "[Control Data]",
    "frmTest.lvFiles.ColumnHeader.Item(1).Width=2400",
    "frmTest.lvFiles.ColumnHeader.Item(2).Width=1200.5",
    "frmTest.cbr.Bands.Item(1).NewRow=True",
    "frmTest.cbr.Bands.Item(1).Position=1",
    "frmTest.cbr.Bands.Item(1).Height=390",
    "frmTest.cbr.Bands.Item(1).Width=4800",
    "frmTest.divA.Left=3000",
    "frmTest.divA.Top=0",
    "frmTest.divA.Height=6000",
    "frmTest.divA.Width=60",
    "frmTest.divB(2).Index=2",
    "frmTest.divB(2).Left=10",
    "frmTest.divB(2).Top=20",
    "frmTest.divB(2).Height=30",
    "frmTest.divB(2).Width=40",
    "frmTest.chkA.Value=1",
    "frmTest.optA.Value=True",
    "frmTest.optB.Value=False",
    QString::fromUtf8("frmTest.txtName.Value=Bj\xc3\xb6rk"),
    "frmTest.txtPass.Value=",
    "frmTest.cmbMode.Value=",
    "frmTest.hsb.Value=12",
    "frmTest.vsb.Value=-3",
    "frmTest.sld.Value=40000",
    "frmTest.drv.Value=c:",
    "frmTest.dir.Value=/music",
    "frmTest.fil.Value=/music/a",
    "frmTest.xtv.CurrentFolder=/music",
    "frmTest.xtv.RootFolder=/",
    "frmTest.xlv.CurrentFolder=/music",
    "frmTest.xlv.Pattern=*.*",
    "frmTest.xla.CurrentFolder=/x",
    "frmTest.xla.Pattern=*.mp3",
    "frmTest.chkArr(0).Value=0",
    "frmTest.chkArr(1).Value=2",
};

// The property a type keeps its value in, as the restore table below addresses it.
QString ValueProperty(const QString& type) {
    // Types not named here fall through to "Value": CheckBox, OptionButton, the scroll bars,
    // Slider and the unknown Frame. Both CcXplore types match by prefix and map to CurrentFolder,
    // matching the CurrentFolder key that restoreValue writes for them.
    if (type == u"TextBox" || type == u"ComboBox")
        return QStringLiteral("Text");
    if (type == u"FolderTreeview")
        return QStringLiteral("SelectedFolder");
    if (type == u"DriveListBox")
        return QStringLiteral("Drive");
    if (type == u"DirListBox" || type == u"FileListBox")
        return QStringLiteral("Path");
    if (type.startsWith(u"CcXplore"))
        return QStringLiteral("CurrentFolder");
    return QStringLiteral("Value");
}

// In restoreValue_data, a row whose stored text is this marker writes no key line at all. This
// makes "key missing" a different case from a key with an empty value.
const QString kMissing = QStringLiteral("<missing>");

} // namespace

// Each test function writes its own settings file at path_, inside one temporary folder held for
// the life of the object. The file name equals the one the settings location gives beside the
// executable, so emptyFileNameMeansSettingsFile can read path_ after saving with an empty file
// name.
class TestFormState : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function. Removing the file here keeps one function's
    // writes out of the next one's file, so each test starts with no settings or only what it
    // writes itself.
    void init() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("Orvo frontend.ini"));
        QFile::remove(path_);
    }

    // The comparison against kEveryTypeFile is exact, line by line. Any change to key spelling,
    // order or the value texts of a control type shows up here. The form's own geometry values
    // come from FakeForm, since AddEveryType sets none.
    void saveWritesEveryTypeInOrder() {
        FakeForm form;
        AddEveryType(form);
        // The third argument is true, and txtName's text reaches the file. txtPass still stores an
        // empty value because of its password character.
        SaveFormState(form, path_, true);
        QCOMPARE(ReadAll(path_), Lines(kEveryTypeFile));
        QCOMPARE(form.At(15).Get("Pattern"), QVariant("*.*")); // an empty pattern became "*.*"
    }

    // Every stored value arrives through the control's own property, in the walk's order:
    // geometry, layout, values.
    void loadRestoresEveryTypeInOrder() {
        // The keys are written out of the walk's order: chkArr(1) before chkArr(0), column 2
        // before column 1, and values before layout. The log's order therefore shows that
        // restoring follows the controls and steps, not the file. It also holds keys that must be
        // ignored, such as Label1, cmdGo and xtv.RootFolder.
        WriteAll(path_, Lines({
                            "[Form Data]",
                            "frmTest.Left=300",
                            "frmTest.Top=450",
                            "frmTest.Height=8000",
                            "frmTest.Width=7000",
                            "frmTest.Tag=tagged",
                            "frmTest.WindowState=2",
                            "[Control Data]",
                            "frmTest.chkArr(1).Value=1",
                            "frmTest.chkArr(0).Value=2",
                            "frmTest.chkA.Value=0",
                            "frmTest.optA.Value=False",
                            "frmTest.optB.Value=True",
                            "frmTest.txtName.Value=\"  quoted  \"",
                            "frmTest.txtPass.Value=",
                            "frmTest.cmbMode.Value=size",
                            "frmTest.hsb.Value=7",
                            "frmTest.vsb.Value=8",
                            "frmTest.sld.Value=9",
                            "frmTest.tvw.Value=/t",
                            "frmTest.drv.Value=d:",
                            "frmTest.dir.Value=/d",
                            "frmTest.fil.Value=/f",
                            "frmTest.xtv.CurrentFolder=/xt",
                            "frmTest.xtv.RootFolder=/never-read",
                            "frmTest.xlv.CurrentFolder=/xl",
                            "frmTest.xlv.Pattern=*.ogg",
                            "frmTest.xla.CurrentFolder=/xa",
                            "frmTest.cmdGo.Value=True",
                            "frmTest.Label1.Value=x",
                            "frmTest.lvFiles.ColumnHeader.Item(2).Width=600",
                            "frmTest.lvFiles.ColumnHeader.Item(1).Width=500",
                            "frmTest.cbr.Bands.Item(1).NewRow=False",
                            "frmTest.cbr.Bands.Item(1).Position=2",
                            "frmTest.cbr.Bands.Item(1).Height=300",
                            "frmTest.cbr.Bands.Item(1).Width=4000",
                            "frmTest.divA.Left=1",
                            "frmTest.divA.Top=2",
                            "frmTest.divA.Height=3",
                            "frmTest.divA.Width=4",
                            "frmTest.divB(2).Index=2",
                            "frmTest.divB(2).Left=5",
                            "frmTest.divB(2).Top=6",
                            "frmTest.divB(2).Height=7",
                            "frmTest.divB(2).Width=8",
                        }));
        FakeForm form;
        AddEveryType(form);
        // With false as the third argument, this is a normal load. With true, as in
        // resetDeletesTheFile, the file is deleted and nothing is restored.
        LoadFormState(form, path_, false);
        // WindowState comes back as a "State" property. There is no entry for Label1, txtPass (its
        // stored value is empty), cmdGo or xtv's RootFolder. xla(3), having no stored Pattern, is
        // first given an empty pattern and then "*.*".
        const QStringList expected = {
            "Left=300",
            "Top=450",
            "Height=8000",
            "Width=7000",
            "Tag=tagged",
            "State=2",
            "lvFiles.ColumnHeaders.Item(1).Width=500",
            "lvFiles.ColumnHeaders.Item(2).Width=600",
            "cbr.Bands.Item(1).NewRow=false",
            "cbr.Bands.Item(1).Position=2",
            "cbr.Bands.Item(1).Height=300",
            "cbr.Bands.Item(1).Width=4000",
            "divA.left=1",
            "divA.top=2",
            "divA.Height=3",
            "divA.Width=4",
            "divB(2).left=5",
            "divB(2).top=6",
            "divB(2).Height=7",
            "divB(2).Width=8",
            "chkA.Value=0",
            "optA.Value=false",
            "optB.Value=true",
            "txtName.Text=  quoted  ",
            "cmbMode.Text=size",
            "hsb.Value=7",
            "vsb.Value=8",
            "sld.Value=9",
            "tvw.SelectedFolder=/t",
            "drv.Drive=d:",
            "dir.Path=/d",
            "fil.Path=/f",
            "xtv.CurrentFolder=/xt",
            "xlv.CurrentFolder=/xl",
            "xlv.Pattern=*.ogg",
            "xla(3).CurrentFolder=/xa",
            "xla(3).Pattern=",
            "xla(3).Pattern=*.*",
            "chkArr(0).Value=2",
            "chkArr(1).Value=1",
        };
        QCOMPARE(form.log, expected);
        // The stored text was wrapped in double quotes. The quotes are removed but the blanks
        // inside them stay, whereas an unquoted text loses its outer blanks.
        QCOMPARE(form.At(4).Get("Text"), QVariant("  quoted  "));
        QCOMPARE(form.At(5).Get("Text"), QVariant("secret")); // an empty value restores nothing
        QCOMPARE(form.At(14).Get("RootFolder"), QVariant("/"));
        QCOMPARE(form.At(23).Get("Value"), QVariant(false)); // no value of its own
    }

    // Each row stores at most one key for a single control named ctl. It seeds the control's value
    // property with before, loads only the values, and expects after in that same property.
    void restoreValue_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        QTest::newRow("option True") << "OptionButton"
                                     << "True" << QVariant(false) << QVariant(true);
        // Only the exact text "True" sets an option button. "true" in small letters, "1", an empty
        // value and a missing key all clear it to false. This is stricter than ToBoolean, which
        // takes "1" and any case of true.
        QTest::newRow("option true in small letters clears")
            << "OptionButton"
            << "true" << QVariant(true) << QVariant(false);
        QTest::newRow("option 1 clears") << "OptionButton"
                                         << "1" << QVariant(true) << QVariant(false);
        QTest::newRow("option empty clears") << "OptionButton"
                                             << "" << QVariant(true) << QVariant(false);
        QTest::newRow("option missing clears")
            << "OptionButton" << kMissing << QVariant(true) << QVariant(false);
        // A check box takes whole numbers 0 to 2 through AcceptCheck. A number outside that range
        // or a text that is no number leaves the earlier value. A missing key also leaves it,
        // unlike an option button, which is cleared.
        QTest::newRow("check 1") << "CheckBox"
                                 << "1" << QVariant(0) << QVariant(1);
        QTest::newRow("check 5 refused") << "CheckBox"
                                         << "5" << QVariant(0) << QVariant(0);
        QTest::newRow("check no number") << "CheckBox"
                                         << "abc" << QVariant(1) << QVariant(1);
        // "1.5" rounds half to even, to 2, which AcceptCheck then accepts, so the box goes from 0
        // to 2.
        QTest::newRow("check half to even") << "CheckBox"
                                            << "1.5" << QVariant(0) << QVariant(2);
        QTest::newRow("check missing") << "CheckBox" << kMissing << QVariant(1) << QVariant(1);
        // 40000 fails the 16-bit conversion, so the slider keeps 5. -32768 in the next row is the
        // bottom of that range and is taken.
        QTest::newRow("slider past 16 bits") << "Slider"
                                             << "40000" << QVariant(5) << QVariant(5);
        QTest::newRow("scroll bar bottom") << "VScrollBar"
                                           << "-32768" << QVariant(0) << QVariant(-32768);
        QTest::newRow("text") << "TextBox"
                              << "hello" << QVariant("design") << QVariant("hello");
        QTest::newRow("empty text keeps the design text")
            << "TextBox"
            << "" << QVariant("design") << QVariant("design");
        QTest::newRow("text loses outer blanks") << "TextBox"
                                                 << "   a b   " << QVariant("") << QVariant("a b");
        // A 300-character stored text comes back as its first 254 characters, the same limit the
        // INI reader applies.
        QTest::newRow("text of 300 characters")
            << "TextBox" << QString(300, u'y') << QVariant("") << QVariant(QString(254, u'y'));
        QTest::newRow("combo text") << "ComboBox"
                                    << "size" << QVariant("tracknumber") << QVariant("size");
        QTest::newRow("folder tree") << "FolderTreeview"
                                     << "/m" << QVariant("") << QVariant("/m");
        QTest::newRow("drive") << "DriveListBox"
                               << "d:" << QVariant("c:") << QVariant("d:");
        QTest::newRow("file list") << "FileListBox"
                                   << "/f" << QVariant("") << QVariant("/f");
        // With no key stored, the explorer tree is given an empty folder, replacing "/old". A text
        // box in the same case keeps its design text.
        QTest::newRow("explorer tree gets the empty folder")
            << "CcXploreTreeView" << kMissing << QVariant("/old") << QVariant("");
        // A Frame is not a type the restore knows, so its Value stays "y" although a Value key is
        // stored for it.
        QTest::newRow("unknown type untouched") << "Frame"
                                                << "x" << QVariant("y") << QVariant("y");
    }

    void restoreValue() {
        QFETCH(QString, type);
        QFETCH(QString, stored);
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        // Explorer types are stored under CurrentFolder and every other type under Value, matching
        // the keys kEveryTypeFile shows.
        const QString suffix = type.startsWith(u"CcXplore") ? QStringLiteral(".CurrentFolder")
                                                            : QStringLiteral(".Value");
        QStringList file = {"[Control Data]"};
        if (stored != kMissing)
            file << "frmTest.ctl" + suffix + "=" + stored;
        WriteAll(path_, Lines(file));
        FakeForm form;
        FakeControl& control =
            form.Add(type, "ctl").With(ValueProperty(type), before).With("PasswordChar", "");
        // As in AddEveryType, only a CheckBox gets the AcceptCheck guard. The "refused" rows thus
        // model a box that rejects out-of-range values.
        if (type == u"CheckBox")
            control.Accepting("Value", AcceptCheck);
        LoadControlValues(form, path_);
        QCOMPARE(control.Get(ValueProperty(type)), after);
    }

    // An empty or missing Pattern key gives "*.*". A missing CurrentFolder key gives an empty
    // folder, so the control's "/old" and "*.old" never survive a load.
    void explorerListPattern_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("stored") << QStringList{"frmTest.xlv.CurrentFolder=/a",
                                               "frmTest.xlv.Pattern=*.mp3"}
                                << "/a"
                                << "*.mp3";
        QTest::newRow("empty pattern") << QStringList{"frmTest.xlv.Pattern="} << ""
                                       << "*.*";
        QTest::newRow("nothing stored") << QStringList() << ""
                                        << "*.*";
    }

    void explorerListPattern() {
        QFETCH(QStringList, stored);
        QFETCH(QString, folder);
        QFETCH(QString, pattern);
        WriteAll(path_, Lines(QStringList{"[Control Data]"} + stored));
        FakeForm form;
        // Array index 4, with keys that carry no "(4)", checks that CcXploreListView keys are
        // looked up without the array index.
        FakeControl& list = form.Add("CcXploreListView", "xlv", 4)
                                .With("CurrentFolder", "/old")
                                .With("Pattern", "*.old");
        LoadControlValues(form, path_);
        QCOMPARE(list.Get("CurrentFolder").toString(), folder);
        QCOMPARE(list.Get("Pattern").toString(), pattern);
    }

    // A password box, or any text box when texts are not kept, wipes its earlier stored text;
    // a combo box text is kept either way.
    void savedTexts_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("saveTexts");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain box") << "" << true << "typed";
        QTest::newRow("password box") << "*" << true << "";
        QTest::newRow("texts not kept") << "" << false << "";
    }

    void savedTexts() {
        QFETCH(QString, password);
        QFETCH(bool, saveTexts);
        QFETCH(QString, stored);
        // The file already holds "old" for txt. The rows expecting an empty stored text show that
        // saving overwrites the earlier text with an empty value rather than leaving it.
        WriteAll(path_, Lines({"[Control Data]", "frmTest.txt.Value=old"}));
        FakeForm form;
        form.Add("TextBox", "txt").With("Text", "typed").With("PasswordChar", password);
        form.Add("ComboBox", "cmb").With("Text", "combo");
        SaveControlValues(form, path_, saveTexts);
        QCOMPARE(ReadAll(path_), Lines({"[Control Data]", "frmTest.txt.Value=" + stored,
                                        "frmTest.cmb.Value=combo"}));
    }

    // A property that cannot be read leaves the value empty: a text then stores an empty value,
    // any other control no key at all (its earlier key stays).
    void unreadablePropertiesOnSave() {
        // Each control starts with a stored key. The result shows whether saving replaced, emptied
        // or kept it.
        WriteAll(path_, Lines({"[Control Data]", "frmTest.chk.Value=1", "frmTest.txt.Value=a",
                               "frmTest.pw.Value=b"}));
        FakeForm form;
        // chk has no Value property to read, so no key is written and its earlier "chk.Value=1"
        // stays.
        form.Add("CheckBox", "chk");
        form.Add("TextBox", "txt").With("PasswordChar", "");
        // pw has a Text but no PasswordChar property. The expected file shows its value saved
        // empty, as for a password box.
        form.Add("TextBox", "pw").With("Text", "secret"); // its password character is unknown
        // lv claims one column but has no width property for it. SaveControlLayout writes no
        // column key, and the expected file holds no lv line.
        form.Add("ListView", "lv").With("ColumnHeaders.Count", 1);
        SaveControlLayout(form, path_);
        SaveControlValues(form, path_, true);
        QCOMPARE(ReadAll(path_), Lines({"[Control Data]", "frmTest.chk.Value=1",
                                        "frmTest.txt.Value=", "frmTest.pw.Value="}));
    }

    // The checked property is seeded with 99, so an expected 99 after the load means the stored
    // text was refused or never read.
    void restoreLayout_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("after");
        const QString width = QStringLiteral("ColumnHeaders.Item(1).Width");
        const QString newRow = QStringLiteral("Bands.Item(1).NewRow");
        QTest::newRow("column width") << "ListView"
                                      << "ColumnHeader.Item(1).Width"
                                      << "2400" << width << QVariant(2400);
        // 1200.5 rounds half to even, to 1200. 40000 in the next row is past 16 bits, so column
        // widths pass through the same 16-bit conversion as slider values.
        QTest::newRow("column width half to even") << "ListView"
                                                   << "ColumnHeader.Item(1).Width"
                                                   << "1200.5" << width << QVariant(1200);
        QTest::newRow("column width past 16 bits") << "ListView"
                                                   << "ColumnHeader.Item(1).Width"
                                                   << "40000" << width << QVariant(99);
        QTest::newRow("column width no number") << "ListView"
                                                << "ColumnHeader.Item(1).Width"
                                                << "wide" << width << QVariant(99);
        // An empty stored width keeps the design width rather than setting 0.
        QTest::newRow("gained column keeps its design width") << "ListView"
                                                              << "ColumnHeader.Item(1).Width"
                                                              << "" << width << QVariant(99);
        // The control has one column, so the key for Item(2) is not read. The 99 set through
        // With(property, 99) stays.
        QTest::newRow("lost column's key is not read")
            << "ListView"
            << "ColumnHeader.Item(2).Width"
            << "300"
            << "ColumnHeaders.Item(2).Width" << QVariant(99);
        QTest::newRow("new row 1") << "CoolBar"
                                   << "Bands.Item(1).NewRow"
                                   << "1" << newRow << QVariant(true);
        QTest::newRow("new row 0") << "CoolBar"
                                   << "Bands.Item(1).NewRow"
                                   << "0" << newRow << QVariant(false);
        // NewRow takes 1, 0 and true or false in any case. "maybe" is refused and leaves 99, as
        // ToBoolean gives nothing for a word.
        QTest::newRow("new row true, any case") << "CoolBar"
                                                << "Bands.Item(1).NewRow"
                                                << "tRUE" << newRow << QVariant(true);
        QTest::newRow("new row no boolean") << "CoolBar"
                                            << "Bands.Item(1).NewRow"
                                            << "maybe" << newRow << QVariant(99);
        QTest::newRow("band position") << "CoolBar"
                                       << "Bands.Item(1).Position"
                                       << "3"
                                       << "Bands.Item(1).Position" << QVariant(3);
        // The stored "Left" key lands in the lowercase "left" property, as the log in
        // loadRestoresEveryTypeInOrder also shows.
        QTest::newRow("divider") << "SlidingDivider"
                                 << "Left"
                                 << "300"
                                 << "left" << QVariant(300);
    }

    void restoreLayout() {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, property);
        QFETCH(QVariant, after);
        WriteAll(path_, Lines({"[Control Data]", "frmTest.ctl." + key + "=" + stored}));
        FakeForm form;
        // Every control gets both counts set to 1 whatever its type, so a ListView and a CoolBar
        // each see exactly one item to restore.
        FakeControl& control = form.Add(type, "ctl")
                                   .With("ColumnHeaders.Count", 1)
                                   .With("Bands.Count", 1)
                                   .With(property, 99);
        LoadControlLayout(form, path_);
        QCOMPARE(control.Get(property), after);
    }

    // Members of one control array keep their layout under their own keys; a divider reads its
    // keys by the index it stored.
    void layoutOfArrayMembers() {
        // div(2) stored Index=5, so its geometry comes from the div(5) keys: Left 77, while
        // div(2).Left=11 is ignored. div(3) has no Index key and reads its own div(3).Left=33.
        WriteAll(path_, Lines({"[Control Data]", "frmTest.lv(0).ColumnHeader.Item(1).Width=100",
                               "frmTest.lv(1).ColumnHeader.Item(1).Width=200",
                               "frmTest.div(2).Index=5", "frmTest.div(5).Left=77",
                               "frmTest.div(2).Left=11", "frmTest.div(3).Left=33"}));
        FakeForm form;
        FakeControl& lv0 = form.Add("ListView", "lv", 0)
                               .With("ColumnHeaders.Count", 1)
                               .With("ColumnHeaders.Item(1).Width", 1);
        FakeControl& lv1 = form.Add("ListView", "lv", 1)
                               .With("ColumnHeaders.Count", 1)
                               .With("ColumnHeaders.Item(1).Width", 1);
        FakeControl& div2 = form.Add("SlidingDivider", "div", 2).With("Left", 0);
        FakeControl& div3 = form.Add("SlidingDivider", "div", 3).With("Left", 0);
        LoadControlLayout(form, path_);
        QCOMPARE(lv0.Get("ColumnHeaders.Item(1).Width"), QVariant(100));
        QCOMPARE(lv1.Get("ColumnHeaders.Item(1).Width"), QVariant(200));
        QCOMPARE(div2.Get("Left"), QVariant(77));
        QCOMPARE(div3.Get("Left"), QVariant(33)); // no stored index: its own
    }

    void resetDeletesTheFile_data() {
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("with a file") << true;
        QTest::newRow("without a file") << false;
    }

    // With true as the third argument, the file is removed if present, and no property is written
    // even when the file held values.
    void resetDeletesTheFile() {
        QFETCH(bool, fileThere);
        if (fileThere)
            WriteAll(path_, Lines({"[Form Data]", "frmTest.Left=3", "[Control Data]",
                                   "frmTest.chk.Value=1"}));
        FakeForm form;
        form.Add("CheckBox", "chk").With("Value", 0);
        form.Add("OptionButton", "opt").With("Value", true);
        LoadFormState(form, path_, true);
        QVERIFY(!QFile::exists(path_));
        QVERIFY(form.log.isEmpty());
        // At(1) is opt, whose Value stays true. A normal load with no stored key would have
        // cleared it.
        QCOMPARE(form.At(1).Get("Value"), QVariant(true)); // not even cleared
    }

    // A left edge that is no number ends the geometry step only; a control that fails ends the
    // layout step at it; the values are still restored.
    void failedStepLeavesLaterSteps() {
        // "abc" is no number, so the geometry step stops before Top=5 and the log holds no Top.
        // The layout step then runs anyway.
        WriteAll(path_,
                 Lines({"[Form Data]", "frmTest.Left=abc", "frmTest.Top=5", "[Control Data]",
                        "frmTest.lv.ColumnHeader.Item(1).Width=100",
                        "frmTest.lv2.ColumnHeader.Item(1).Width=200", "frmTest.chk.Value=1"}));
        FakeForm form;
        form.Add("ListView", "lv")
            .With("ColumnHeaders.Count", 1)
            .With("ColumnHeaders.Item(1).Width", 1);
        // broken throws when touched. lv before it restores its width, lv2 after it is skipped
        // although its key is stored, and chk's value in the later step is still restored.
        form.Add("ListView", "broken").Throwing();
        form.Add("ListView", "lv2")
            .With("ColumnHeaders.Count", 1)
            .With("ColumnHeaders.Item(1).Width", 1);
        form.Add("CheckBox", "chk").With("Value", 0);
        LoadFormState(form, path_, false);
        QCOMPARE(form.log, QStringList({"lv.ColumnHeaders.Item(1).Width=100", "chk.Value=1"}));
    }

    void emptyFileNameMeansSettingsFile() {
        // Pointing the executable folder at dir_ makes the empty file name resolve to path_. It is
        // reset before the checks, so a failing QCOMPARE, which returns at once, cannot leave the
        // folder set for later tests.
        SetExecutableFolder(dir_.path());
        FakeForm saved;
        saved.Add("CheckBox", "chk").With("Value", 1);
        SaveFormState(saved, QString(), true);
        FakeForm loaded;
        loaded.Add("CheckBox", "chk").With("Value", 0);
        LoadFormState(loaded, QString(), false);
        SetExecutableFolder({});
        // The saved line ends in "\r\n", the line end the INI writer uses for lines it adds.
        QVERIFY(ReadAll(path_).contains("frmTest.chk.Value=1\r\n"));
        QCOMPARE(loaded.At(0).Get("Value"), QVariant(1));
    }

private:
    // One folder serves all test functions of this object and is removed with it.
    QTemporaryDir dir_;
    QString path_;
};

// Hands a new test object to the caller, who owns it through the unique_ptr.
std::unique_ptr<QObject> MakeFormStateTest() {
    return std::make_unique<TestFormState>();
}

#include "tst_formstate.moc"
