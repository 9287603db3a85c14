#pragma once
// The modeless Find and Replace dialogs. Each keeps its texts and options from one
// showing to the next; they start with empty texts and with down alone set.
#include "search/Search.h"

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
    // Shows the dialog (or brings it to the front) ready for typing: the find text has
    // the focus, all of it selected.
    void present();
    // Makes the dialog the active window again, its focus where it was.
    void reactivate();

signals:
    void findNotify();

protected:
    void changeEvent(QEvent* event) override;
    // Keeps the edit inside the code page and the buttons enabled only with a find text;
    // the first button is Find next, the dialog's default button.
    void setUpFindText(QLineEdit* edit, std::initializer_list<QPushButton*> buttons);

private:
    void readyForTyping();

    QLineEdit* m_findEdit = nullptr;
    QPushButton* m_findNext = nullptr;
    bool m_presenting = false;  // until the window manager makes the shown dialog active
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
