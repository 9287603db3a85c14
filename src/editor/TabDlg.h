#pragma once
// The Tab stops dialog: one number, the distance between tab stops in points.
#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class TTabDialog;
}

namespace kiv {

class TTabDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTabDialog(QWidget* owner);
    ~TTabDialog() override;

    int32_t TabStep = 0;
    Ui::TTabDialog& ui() { return *m_ui; }

    void OkButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();

    std::unique_ptr<Ui::TTabDialog> m_ui;
};

// The whole text as a 32-bit integer: optional blanks, an optional sign, decimal digits.
// Throws EConvertError with the text otherwise.
int32_t StrToInt(const QString& text);

}  // namespace kiv
