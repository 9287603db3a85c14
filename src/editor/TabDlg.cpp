/*
 * Shows one whole number for editing and reads it back when OK is clicked. Each showing fills the
 * field from TabStep, so the caller sets TabStep before showing the dialog and reads it
 * afterwards.
 */
#include "editor/TabDlg.h"

#include "platform/DialogFrame.h"
#include "base/Errors.h"
#include "ui_TabDlg.h"

namespace kiv {

TTabDialog::TTabDialog(QWidget* owner) : QDialog(owner), m_ui(std::make_unique<Ui::TTabDialog>()) {
    m_ui->setupUi(this);
    UseDialogFrame(this);
    connect(m_ui->OkButton, &QPushButton::clicked, this, &TTabDialog::OkButtonClick);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TTabDialog::~TTabDialog() = default;

void TTabDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TTabDialog::FormActivate() {
    m_ui->TabEditBox->setText(QString::number(TabStep));
    m_ui->TabEditBox->selectAll();
}

void TTabDialog::OkButtonClick() {
    // The result is OK before the number is read: a bad number is reported, the dialog
    // still closes with OK, and TabStep keeps its value.
    accept();
    TabStep = StrToInt(m_ui->TabEditBox->text());
}

int32_t StrToInt(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = !trimmed.isEmpty() && !trimmed.contains(QLatin1Char(' '));
    // A sign counts only in front of at least one more character, so "-5" passes while "-" and
    // "5-" fail.
    for (qsizetype i = 0; ok && i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
             (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')) && trimmed.size() > 1);
    }
    const qlonglong value = ok ? trimmed.toLongLong(&ok) : 0;
    // 2147483648 fits the 64-bit value but not the result, so it ends here; toLongLong clears ok
    // itself for numbers beyond 64 bits.
    if (!ok || value < INT32_MIN || value > INT32_MAX) throw EConvertError(text.toStdString());
    return static_cast<int32_t>(value);
}

}  // namespace kiv
