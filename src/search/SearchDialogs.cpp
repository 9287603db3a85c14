/*
 * Runs the modeless Find and Replace dialogs: they collect the search text and options and
 * announce button presses by signals, leaving the search itself to whoever listens. Listeners read
 * findText() and options() back from the dialog, so its state must be set before a signal goes
 * out. The shared base class handles focus, button enabling and keeping the window off a match;
 * each derived dialog hands it its own widgets through setUpFindText.
 */
#include "search/SearchDialogs.h"

#include "codepage/Cp1250.h"
#include "platform/DialogFrame.h"
#include "ui_FindDialog.h"
#include "ui_ReplaceDialog.h"

#include <QScreen>
#include <QValidator>

#include <algorithm>

namespace kiv {
namespace {

class CodePageValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Invalid, unlike Intermediate, makes the line edit refuse the change, so a paste with one
    // character outside the code page is refused as a whole.
    State validate(QString& input, int&) const override {
        return std::all_of(input.begin(), input.end(), cp1250::holds) ? Acceptable : Invalid;
    }
};

std::string codePageText(const QLineEdit* edit) {
    return cp1250::fromQString(edit->text());
}

}  // namespace

// The list must hold at least one button, since its first is read without a check. Call this once
// the widgets exist and before present(), which uses both stored pointers.
void TSearchDialog::setUpFindText(QLineEdit* edit, std::initializer_list<QPushButton*> buttons) {
    edit->setValidator(new CodePageValidator(edit));
    m_findEdit = edit;
    m_findNext = *buttons.begin();
    // The lambda outlives this call but the initializer list's array does not, hence the copy.
    std::vector<QPushButton*> list(buttons);
    auto update = [list](const QString& text) {
        for (QPushButton* button : list) button->setEnabled(!text.isEmpty());
    };
    connect(edit, &QLineEdit::textChanged, this, update);
    // textChanged fires only on a change, so the buttons' first state is set here.
    update(edit->text());
}

void TSearchDialog::keepClearOf(const QRect& match) {
    const QRect frame = frameGeometry();
    if (!isVisible() || !frame.intersects(match)) return;
    const QRect room = screen() ? screen()->availableGeometry() : QRect();
    const int gap = 8;
    // Below the match first, then above it, keeping the left edge. For a match from y 400 to 419
    // and a frame 150 high, the tops are 428 and 242, each leaving 8 pixels free. If neither fits
    // the screen, the dialog stays put.
    const QPoint places[] = {QPoint(frame.left(), match.bottom() + 1 + gap),
                             QPoint(frame.left(), match.top() - gap - frame.height())};
    for (QPoint place : places) {
        QRect moved(place, frame.size());
        if (room.isValid() && !room.contains(moved)) continue;
        move(pos() + (place - frame.topLeft()));
        return;
    }
}

void TSearchDialog::present() {
    m_presenting = !isActiveWindow();  // an active dialog gets no activation to wait for
    show();
    raise();
    activateWindow();
    readyForTyping();
}

void TSearchDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The activation that follows the show can move the focus again: repeat it then.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_presenting) {
        // Cleared so that later activations leave the user's focus and selection alone.
        m_presenting = false;
        readyForTyping();
    }
}

void TSearchDialog::readyForTyping() {
    m_findEdit->setFocus(Qt::OtherFocusReason);
    m_findEdit->selectAll();
    // A button that had the focus when the dialog closed is still the default one; Enter
    // in the find text must search.
    m_findNext->setDefault(true);
}

void TSearchDialog::reactivate() {
    if (!isVisible()) return;
    raise();
    activateWindow();
}

TFindDialog::TFindDialog(QWidget* parent) : TSearchDialog(parent), m_ui(std::make_unique<Ui::TFindDialog>()) {
    m_ui->setupUi(this);
    UseDialogFrame(this);
    setUpFindText(m_ui->FindEdit, {m_ui->FindNextButton});
    connect(m_ui->FindNextButton, &QPushButton::clicked, this, &TSearchDialog::findNotify);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the Ui class is complete, as unique_ptr needs to delete it.
TFindDialog::~TFindDialog() = default;

std::string TFindDialog::findText() const {
    return codePageText(m_ui->FindEdit);
}

TFindOptions TFindDialog::options() const {
    return (m_ui->DownRadio->isChecked() ? frDown : 0) | (m_ui->MatchCaseCheck->isChecked() ? frMatchCase : 0) |
           (m_ui->WholeWordCheck->isChecked() ? frWholeWord : 0);
}

TReplaceDialog::TReplaceDialog(QWidget* parent)
    : TSearchDialog(parent), m_ui(std::make_unique<Ui::TReplaceDialog>()) {
    m_ui->setupUi(this);
    UseDialogFrame(this);
    m_ui->ReplaceEdit->setValidator(new CodePageValidator(m_ui->ReplaceEdit));
    setUpFindText(m_ui->FindEdit, {m_ui->FindNextButton, m_ui->ReplaceButton, m_ui->ReplaceAllButton});
    connect(m_ui->FindNextButton, &QPushButton::clicked, this, [this] {
        // Drops the flag left by an earlier Replace or Replace all, which options() would
        // otherwise still report.
        m_button = 0;
        emit findNotify();
    });
    connect(m_ui->ReplaceButton, &QPushButton::clicked, this, [this] { raiseReplace(frReplace); });
    connect(m_ui->ReplaceAllButton, &QPushButton::clicked, this, [this] { raiseReplace(frReplaceAll); });
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TReplaceDialog::~TReplaceDialog() = default;

void TReplaceDialog::raiseReplace(TFindOptions button) {
    // Stored before the signal, because a directly connected slot calls options() while the emit
    // runs.
    m_button = button;
    emit replaceNotify();
}

std::string TReplaceDialog::findText() const {
    return codePageText(m_ui->FindEdit);
}

std::string TReplaceDialog::replaceText() const {
    return codePageText(m_ui->ReplaceEdit);
}

// Replace with match case checked gives 0x1 | 0x10 | 0x4 = 0x15.
TFindOptions TReplaceDialog::options() const {
    return frDown | m_button | (m_ui->MatchCaseCheck->isChecked() ? frMatchCase : 0) |
           (m_ui->WholeWordCheck->isChecked() ? frWholeWord : 0);
}

}  // namespace kiv
