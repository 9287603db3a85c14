#pragma once
// The modeless Find and Replace dialogs. Each keeps its texts and options from one
// showing to the next; they start with empty texts and with down alone set.
#include "editor/Search.h"

#include <QDialog>

#include <memory>
#include <string>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFindDialog;
class TReplaceDialog;
}  // namespace Ui

namespace kiv {

class TSearchDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // The find text in Windows-1250; the field takes no character outside the code page.
    virtual std::string findText() const = 0;
    virtual TFindOptions options() const = 0;
    // Moves the dialog off the screen rectangle of a match, when the screen has room.
    void keepClearOf(const QRect& match);

signals:
    void findNotify();

protected:
    // Keeps the edit inside the code page and the buttons enabled only with a find text.
    void setUpFindText(QLineEdit* edit, std::initializer_list<QPushButton*> buttons);
};

class TFindDialog : public TSearchDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);
    ~TFindDialog() override;

    std::string findText() const override;
    TFindOptions options() const override;

private:
    std::unique_ptr<Ui::TFindDialog> m_ui;
};

class TReplaceDialog : public TSearchDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);
    ~TReplaceDialog() override;

    std::string findText() const override;
    std::string replaceText() const;
    // Down is always set; replace or replace all tells which button raised the notification.
    TFindOptions options() const override;

signals:
    void replaceNotify();

private:
    void raiseReplace(TFindOptions button);

    std::unique_ptr<Ui::TReplaceDialog> m_ui;
    TFindOptions m_button = 0;
};

}  // namespace kiv
