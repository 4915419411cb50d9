// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/fonts.h"
#include "app/indicatorstyle.h"
#include "app/interlocks.h"
#include "app/jobresults.h"
#include "app/pushcheckbox.h"
#include "app/resizelayout.h"
#include "app/tabcontrol.h"
#include "app/windowicon.h"
#include "app/windowplacement.h"
#include "base/apptitle.h"
#include "base/tempfolder.h"
#include "filelist/filelistview.h"
#include "presets/dropdowncombobox.h"
#include "presets/presetediting.h"
#include "settings/formstate.h"
#include "settings/twips.h"
#include "settings/widgetcontrol.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

namespace orvo {

namespace {

// Enter presses the button that has the focus, as Space does.
class EnterPressesButtons final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The client area the window opens with; it is also the smallest the window can be made.
constexpr int kClientWidthTwips = 6015;
constexpr int kClientHeightTwips = 7590;

void ShowMessageBox(QWidget* parent, const QString& text, MainWindow::MessageKind kind) {
    const QMessageBox::Icon icon =
        kind == MainWindow::MessageKind::Failure ? QMessageBox::Warning : QMessageBox::NoIcon;
    // Before the window is first shown (the notice of the start) the box stands on its own, in
    // the middle of the screen rather than over a window that is not there yet.
    QMessageBox box(icon, kAppTitle, text, QMessageBox::Ok, parent->isVisible() ? parent : nullptr);
    box.exec();
}

bool AskQuestion(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, kAppTitle, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// A control of the window as the settings engine sees it.
WidgetControl SettingsControl(QWidget* widget, const ControlRow& row) {
    return WidgetControl(widget, QString::fromLatin1(TypeName(row.kind)));
}

QWidget* NewWidget(const ControlRow& row, QWidget* parent) {
    const QString caption = QString::fromUtf8(row.caption);
    switch (row.kind) {
    case ControlKind::CommandButton:
        return new QPushButton(caption, parent);
    case ControlKind::CheckBox:
        return new QCheckBox(caption, parent);
    case ControlKind::ToggleCheckBox:
        return new PushCheckBox(caption, parent);
    case ControlKind::OptionButton:
        return new QRadioButton(caption, parent);
    case ControlKind::TextBox:
        return new QLineEdit(parent);
    case ControlKind::ComboBox:
        return new DropDownComboBox(parent);
    case ControlKind::Label:
        return new QLabel(caption, parent);
    case ControlKind::Frame:
        return new QGroupBox(caption, parent);
    case ControlKind::ListView:
        return new FileListView(parent);
    case ControlKind::TabControl:
        return new TabControl(TabCaptions(), parent);
    }
    return new QWidget(parent);
}

// The start value of a control, set before any rule is connected, so that no rule runs for it.
void SetStartValue(const ControlRow& row, QWidget* widget) {
    if (row.start == StartValue::Selected) {
        static_cast<QRadioButton*>(widget)->setChecked(true);
    } else if (row.start == StartValue::Genres || row.start == StartValue::SortKeys) {
        auto* combo = static_cast<QComboBox*>(widget);
        combo->addItems(row.start == StartValue::Genres ? GenreNames() : SortKeys());
        combo->setCurrentIndex(-1); // the list is there, the text starts empty
    }
}

} // namespace

MainWindow::MainWindow(Launcher& launcher, QWidget* parent)
    : QWidget(parent), launcher_(launcher), jobResults_(new JobResults(this)),
      showMessage_(
          [this](const QString& text, MessageKind kind) { ShowMessageBox(this, text, kind); }),
      confirm_([this](const QString& question) { return AskQuestion(this, question); }) {
    setObjectName("frmMain");
    setWindowTitle(kAppTitle);
    setWindowIcon(AppIcon());
    setFont(FormFont());
    const QSize client(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));
    // The smallest outer size was the window's first outer size, so the client area is held at
    // its first size; the frame around it is the window manager's and differs between desktops.
    setMinimumSize(client);
    resize(client);

    CreateControls();
    // Files mode is the start value: the list is shown, the directory frame lies hidden over it.
    ApplyInputMode();
    ConnectCommands();
    ConnectInterlocks(*this);
    ConnectInputArea();
    ConnectPresetEditing(this);
    // Ctrl+Z takes back the last job; no control of the window changes for it.
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, &MainWindow::UndoLastJob);
    auto* enter = new EnterPressesButtons(this);
    for (QPushButton* button : findChildren<QPushButton*>())
        button->installEventFilter(enter);
}

void MainWindow::CreateControls() {
    for (const ControlRow& row : ControlTableRows())
        byName_.insert(QString::fromLatin1(row.name), CreateControl(row));
    for (const ControlRow& row : FormControls())
        controls_.append({&row, byName_.value(QString::fromLatin1(row.name))});
}

QWidget* MainWindow::ContainerOf(const ControlRow& row) const {
    if (!row.container)
        return const_cast<MainWindow*>(this);
    if (qstrcmp(row.container, "SSTab1") == 0)
        return tabControl()->page(row.tab);
    return control(QString::fromLatin1(row.container));
}

QWidget* MainWindow::CreateControl(const ControlRow& row) {
    QWidget* widget = NewWidget(row, ContainerOf(row));
    widget->setObjectName(row.name);
    widget->setToolTip(QString::fromUtf8(row.tooltip));
    if (row.font != FontKind::Form)
        widget->setFont(FontFor(row.font));
    widget->setGeometry(TwipsToPixels(row.left, row.top, row.width, row.height));
    if (row.kind == ControlKind::CheckBox || row.kind == ControlKind::OptionButton)
        widget->setStyle(IndicatorStyle::instance());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setTextFormat(Qt::PlainText);
        // A label sizes itself to its caption; the table's width is the designer's size.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->resize(label->sizeHint().width(), label->height());
    }
    SetStartValue(row, widget);
    return widget;
}

QWidget* MainWindow::control(const QString& name) const {
    QWidget* widget = byName_.value(name);
    if (!widget)
        qFatal("The main window has no control named \"%s\"", qPrintable(name));
    return widget;
}

void MainWindow::StopForControlClass(const QString& name, const char* className) {
    qFatal("The control \"%s\" of the main window is no %s", qPrintable(name), className);
}

FileListView* MainWindow::fileList() const {
    return control<FileListView>("lvMp3");
}

TabControl* MainWindow::tabControl() const {
    return control<TabControl>("SSTab1");
}

bool MainWindow::isChecked(const char* name) const {
    return control<QCheckBox>(name)->checkState() == Qt::Checked;
}

bool MainWindow::isSelected(const char* name) const {
    return control<QRadioButton>(name)->isChecked();
}

// The job reads each value, and gets its cleaned texts back, as the settings file keeps it: a check
// box as 0, 1 or 2, an option button as true or false, a text as the control shows it.
JobInput MainWindow::jobInput() const {
    JobInput input;
    for (const WindowControl& c : controls_) {
        const QVariant value = ControlValue(SettingsControl(c.widget, *c.row));
        if (value.isValid())
            input.controls.set(QString::fromLatin1(c.row->name), value);
    }
    input.files = fileList()->items();
    input.currentTab = tabControl()->currentTab();
    return input;
}

void MainWindow::SetControlText(const QString& name, const QString& text) {
    QWidget* widget = control(name); // stops on a name the window lacks
    WidgetControl target = SettingsControl(widget, *FindControlRow(name));
    SetControlValue(target, text);
}

void MainWindow::ConnectCommands() {
    connect(control<QPushButton>("cmdGo"), &QPushButton::clicked, this, &MainWindow::cmdGo_Click);
    connect(control<QPushButton>("cmdView"), &QPushButton::clicked, this,
            &MainWindow::cmdView_Click);
    connect(control<QPushButton>("cmdHelp"), &QPushButton::clicked, this,
            &MainWindow::cmdHelp_Click);
    connect(control<QPushButton>("cmdAbout"), &QPushButton::clicked, this,
            &MainWindow::cmdAbout_Click);
    connect(control<QCheckBox>("chkOntop"), &QCheckBox::stateChanged, this,
            &MainWindow::chkOntop_Click);
    connect(control<QPushButton>("cmdClearAll"), &QPushButton::clicked, this,
            &MainWindow::cmdClearAll_Click);
    connect(jobResults_, &JobResults::applyRequested, this, &MainWindow::ApplyJob);
    connect(jobResults_, &JobResults::undoRequested, this, &MainWindow::UndoJob);
}

// Go, View and Help: the job layer plans, the window writes the cleaned texts back into their
// controls (also when the plan stops with a message), then shows the message or carries it out.
bool MainWindow::RunJob(const JobPlan& plan) {
    for (const auto& [name, text] : plan.cleanedTexts)
        SetControlText(name, text);
    if (!plan.message.isEmpty()) {
        showMessage_(plan.message, MessageKind::Notice);
        return false;
    }
    // The last job's tool may still have to read its files: a busy cursor while Go waits.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString failure = CarryOut(plan, launcher_);
    QGuiApplication::restoreOverrideCursor();
    if (!failure.isEmpty())
        showMessage_(failure, MessageKind::Failure);
    return failure.isEmpty();
}

namespace {

// Without a temporary folder the job files would land in whatever the current folder is.
bool HaveTempFolder(const QString& folder, const MainWindow::MessageFunction& show) {
    if (!folder.isEmpty())
        return true;
    show(QStringLiteral("No temporary folder of your own could be found, so the job files could "
                        "not be written. Please check the TMPDIR setting."),
         MainWindow::MessageKind::Failure);
    return false;
}

} // namespace

void MainWindow::cmdGo_Click() {
    ApplyJob(jobInput());
}

// A Go of `input`: the window's values now, or those of a job shown in its results window.
void MainWindow::ApplyJob(const JobInput& input) {
    const QString temp = GetTempFolder();
    if (!HaveTempFolder(temp, showMessage_))
        return;
    const JobPlan plan = PlanGo(input, temp);
    if (RunJob(plan))
        jobResults_->watch(plan, input);
}

// The tool's undo of its run `run` (0: the last job not yet undone), as a job in a terminal of
// its own, whose results window then shows what was restored and what was left.
void MainWindow::UndoJob(qulonglong run) {
    const QString temp = GetTempFolder();
    if (!HaveTempFolder(temp, showMessage_))
        return;
    const JobPlan plan = PlanUndo(run, temp);
    if (RunJob(plan))
        jobResults_->watchUndo(plan);
}

void MainWindow::UndoLastJob() {
    if (confirm_(QStringLiteral("Undo the last job?\n\nIts files get back the tags, names and "
                                "folders they had before it, and a playlist it wrote is removed "
                                "or put back. Files changed since are left as they are.")))
        UndoJob(0);
}

void MainWindow::cmdView_Click() {
    const QString temp = GetTempFolder();
    if (HaveTempFolder(temp, showMessage_))
        RunJob(PlanView(jobInput(), temp));
}

void MainWindow::cmdHelp_Click() {
    const QString temp = GetTempFolder();
    if (HaveTempFolder(temp, showMessage_))
        RunJob(PlanHelp(temp));
}

void MainWindow::cmdAbout_Click() {
    AboutWindow about(isChecked("chkOntop"), this);
    if (openLink_)
        about.setLinkOpener(openLink_);
    about.exec();
}

void MainWindow::chkOntop_Click() {
    SetAlwaysOnTop(this, isChecked("chkOntop") ? 1 : 0);
}

// "Clear all fields" empties the tag fields of the "Tag" tab, in this order; the genre list keeps
// its entries, and the scheme, the other options and the check boxes stay as they are.
void MainWindow::cmdClearAll_Click() {
    for (const char* name : {"txtArtist", "txtAlbum", "txtTitle", "txtYear", "txtComment",
                             "cmbGenre", "txtUser1", "txtUser2"}) {
        if (auto* genre = qobject_cast<QComboBox*>(control(name)))
            genre->setCurrentIndex(-1); // an empty text matches no entry
        SetControlText(name, QString());
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first sizing came before the children were shown, when the file list had not yet
    // taken its new size, so its column could not be fitted yet.
    Form_Resize();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Sizes that changed while the window was minimized were not laid out.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        Form_Resize();
}

void MainWindow::Form_Resize() {
    if (isMinimized())
        return;
    ApplyResizeRules(PixelsToTwips(width()), PixelsToTwips(height()),
                     [this](const QString& name) { return control(name); });
    FitLastColumn(fileList());
}

} // namespace orvo
