#pragma once
// The chooser of the Localisation command: a template language and the language to
// edit, chosen from the store's list or typed as a new name.
#include <QDialog>

#include <memory>

namespace Ui {
class TTwoLanguageDialog;
}

namespace kiv {

class TTwoLanguageDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the creation step.
    explicit TTwoLanguageDialog(QWidget* owner);
    ~TTwoLanguageDialog() override;

    bool NewLanguage = false;   // set at OK: the edit name was typed, not chosen
    QString EditLanguage;       // set at OK
    QString TemplateLanguage;   // set at OK

    void FormCreate();
    // False when the edit name is refused; the dialog then stays open.
    bool OkButtonClick();
    bool EditHasSelectedEntry() const { return m_editChosen; }
    // Why the chooser offers no template language (a store that cannot be written, or
    // one without languages); empty when it offers one.
    QString NothingToEditMessage() const;

    Ui::TTwoLanguageDialog& ui() { return *m_ui; }

private:
    std::unique_ptr<Ui::TTwoLanguageDialog> m_ui;
    bool m_editChosen = false;
    QString m_storeFile;
    bool m_storeWritable = true;
};

}  // namespace kiv
