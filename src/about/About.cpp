#include "about/About.h"

#include "platform/Prompts.h"
#include "platform/Resources.h"
#include "ui_About.h"
#include "platform/CentreOnScreen.h"

#include <QKeyEvent>
#include <QRegularExpression>

namespace kiv {

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), m_ui(std::make_unique<Ui::TAboutBox>()) {
    InitResources();
    m_ui->setupUi(this);
    // A fixed dialog frame with a caption and no caption-bar buttons, above other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(size());
    // Labels marked AutoSize take the size of their text from their design position;
    // a word-wrapping one keeps its width.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!label->property("AutoSize").toBool()) continue;
        label->ensurePolished();
        if (label->wordWrap())
            label->resize(label->width(), label->heightForWidth(label->width()));
        else
            label->adjustSize();
    }
    fitAddress();
    m_ui->EmailUrl->OnOpenFailed = [this](const QString&) {
        Prompts::current().warning(this, windowTitle(),
                                   QStringLiteral("No program on this computer opens e-mail links. Please write to %1 "
                                                  "with the mail program you use.")
                                       .arg(m_ui->EmailUrl->Url));
    };
    // The link is reached from OK with Tab and read with its label.
    m_ui->EMailLabel->setBuddy(m_ui->EmailUrl);
    m_ui->OkButton->setFocus();
}

void TAboutBox::fitAddress() {
    // The layout's fonts are not installed here and their substitutes are wider: the
    // address takes the largest size, up to the layout's, that ends where the bevels do.
    TKivUrl* url = m_ui->EmailUrl;
    const int right = m_ui->CopyrBevel->geometry().right();
    static const QRegularExpression size(QStringLiteral("font-size: *\\d+px"));
    for (int pixels = url->font().pixelSize() - 1; url->geometry().right() > right && pixels >= 8; --pixels) {
        url->setStyleSheet(url->styleSheet().replace(size, QStringLiteral("font-size: %1px").arg(pixels)));
        url->ensurePolished();
        url->adjustSize();
    }
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::FormActivate() {
    m_ui->VersionLabel->setText(QStringLiteral("Version 3.01"));
    // A reader speaks a box's name and those of its labels that hold three words or more:
    // the version, shorter, goes with the name.
    setAccessibleName(windowTitle() + QStringLiteral(", ") + m_ui->VersionLabel->text());
}

void TAboutBox::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TAboutBox::showEvent(QShowEvent* event) {
    // Some window systems never activate a window (no window manager): the box must
    // show the version all the same.
    FormActivate();
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // The box has no cancel button: Escape does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kiv
