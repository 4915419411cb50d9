// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/aboutwindow.h"

#include "app/fonts.h"
#include "app/windowplacement.h"
#include "settings/twips.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace orvo {

namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kLinkBlue = 0x0000ff;

// The labels of the window, places and sizes in twips; index -1 for labels outside the
// lblDescription array. Captions and tooltips of the link labels come from the build settings.
struct LabelRow {
    const char* name;
    int index;
    const char* caption;
    const char* tooltip;
    int left, top, width, height;
};

const LabelRow kLabels[] = {
    {"lblDescription", 2, "Orvo frontend", "", 213, 240, 915, 195},
    {"lblVersion", -1, "version", "", 213, 480, 510, 195},
    {"lblDescription", 0, "by the Orvo frontend team", "Visit the Orvo frontend team's web site",
     213, 720, 675, 195},
    {"lblDescription", 1, "", "", 213, 960, 1650, 195},
    {"Label1", -1, "Orvo", "", 210, 1470, 285, 195},
    {"lblDescription", 4, "by the Orvo team", "Visit the Orvo team's web site", 240, 1710, 570,
     195},
    {"lblDescription", 3, "", "", 240, 1944, 1200, 195},
};

void SetTextColour(QLabel* label, QRgb colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    label->setPalette(palette);
}

void SetUnderline(QLabel* label, bool underline) {
    QFont font = label->font();
    font.setUnderline(underline);
    label->setFont(font);
}

} // namespace

AboutLinks BuildAboutLinks() {
    return {QStringLiteral(ORVO_FRONTEND_WEB), QStringLiteral(ORVO_FRONTEND_MAIL),
            QStringLiteral(ORVO_TOOL_WEB), QStringLiteral(ORVO_TOOL_MAIL)};
}

AboutWindow::AboutWindow(bool onTop, QWidget* parent, const AboutLinks& links)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      links_(links), openLink_([](const QUrl& target) { QDesktopServices::openUrl(target); }) {
    setObjectName("frmAbout");
    setWindowTitle("About");
    setFont(FormFont());
    setModal(true);
    setFixedSize(TwipsToPixels(2115), TwipsToPixels(2730));
    setMouseTracking(true); // the background resets the highlights as the pointer crosses it
    CreateControls();

    version_->setText(
        QStringLiteral("version %1.%2").arg(ORVO_VERSION_MAJOR).arg(ORVO_VERSION_MINOR));
    version_->resize(version_->sizeHint().width(), version_->height());
    if (onTop)
        SetAlwaysOnTop(this, 1);
}

void AboutWindow::CreateControls() {
    QList<QLabel*> labels;
    for (const LabelRow& row : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(row.caption), this);
        label->setObjectName(row.name);
        label->setTextFormat(Qt::PlainText); // the addresses are build settings, shown as typed
        label->setToolTip(QString::fromUtf8(row.tooltip));
        label->setGeometry(TwipsToPixels(row.left, row.top, row.width, row.height));
        labels.append(label);
        if (row.index >= 0) {
            label->setProperty("Index", row.index);
            descriptions_[row.index] = label;
        } else if (qstrcmp(row.name, "lblVersion") == 0) {
            version_ = label;
        }
    }
    descriptions_[1]->setText(links_.frontendMail);
    descriptions_[3]->setText(links_.toolMail);
    for (QLabel* label : labels) // a label sizes itself to its caption
        label->resize(label->sizeHint().width(), label->height());
    for (QLabel* label : descriptions_) {
        if (isLink(indexOf(label))) {
            label->setMouseTracking(true);
            label->installEventFilter(this);
        }
    }
    SetTextColour(descriptions_[0], kBlack);
    SetTextColour(descriptions_[1], kBlack);

    auto* line = new QFrame(this);
    line->setObjectName("Line1");
    line->setFrameStyle(QFrame::HLine | QFrame::Plain);
    line->setGeometry(TwipsToPixels(213), TwipsToPixels(1320), TwipsToPixels(1920 - 213), 1);

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("cmdOK");
    ok_->setGeometry(TwipsToPixels(639, 2275, 900, 345));
    ok_->setDefault(true); // Enter presses OK; Esc closes the dialog as OK does
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

QUrl AboutWindow::linkTarget(int index) const {
    switch (index) {
    case 0:
        return QUrl(links_.frontendWeb);
    case 1:
        return QUrl(QStringLiteral("mailto:") + links_.frontendMail);
    case 3:
        return QUrl(QStringLiteral("mailto:") + links_.toolMail);
    case 4:
        return QUrl(links_.toolWeb);
    default:
        return {};
    }
}

int AboutWindow::indexOf(QObject* label) const {
    for (int index = 0; index < static_cast<int>(descriptions_.size()); ++index) {
        if (descriptions_[index] == label)
            return index;
    }
    return -1;
}

void AboutWindow::showEvent(QShowEvent* event) {
    // At every opening, in the middle of the whole screen, wherever the user left it last time.
    CenterWindow(this);
    QDialog::showEvent(event);
}

void AboutWindow::Highlight(QLabel* label) {
    SetTextColour(label, kLinkBlue);
    SetUnderline(label, true);
    label->setCursor(Qt::PointingHandCursor);
}

void AboutWindow::ResetHighlights() {
    for (int index : {1, 0, 3, 4}) {
        QLabel* label = descriptions_[index];
        SetTextColour(label, kBlack);
        SetUnderline(label, false);
        label->unsetCursor();
    }
}

void AboutWindow::mouseMoveEvent(QMouseEvent* event) {
    // Only moves over the background itself arrive here: the link labels keep theirs, and the
    // other controls do not track the pointer, so moving onto them clears nothing.
    ResetHighlights();
    QDialog::mouseMoveEvent(event);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    const int index = indexOf(watched);
    if (!label || !isLink(index))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        Highlight(label);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint()))
            openLink_(linkTarget(index)); // whatever the desktop makes of it; the window stays
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvo
