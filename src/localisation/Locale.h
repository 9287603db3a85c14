#pragma once
// The language resource editor: the items of the source language's sections, each
// shown beside the same item of the target language, whose text the user edits and
// saves item by item.
#include "store/Registry.h"

#include <QDialog>

#include <memory>

class QFontDialog;
class QLineEdit;

namespace Ui {
class TLanguageEditorForm;
}

namespace kiv {

class FontColorChoice;

class TLanguageEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TLanguageEditorForm(QWidget* owner);
    ~TLanguageEditorForm() override;  // FormDestroy

    QString CurrentSection;
    QString CurrentItem;  // empty while no item is shown
    std::unique_ptr<TRegistry> Registry;
    QString TargetLanguage;
    QString SourceLanguage;

    void FormActivate();
    void SectionComboChange();
    void ItemsListClick();
    void SaveItem();
    void SaveButtonClick();
    void CloseButtonClick();
    void SourceFontButtonClick();
    void TargetFontButtonClick();
    void LoadSections();
    void LoadItems(const QStringList& items);

    QFontDialog* FontDialog() const { return m_fontDialog; }
    Ui::TLanguageEditorForm& ui() { return *m_ui; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ItemTexts {
        QString name;  // empty: no item
        QString source;
        QString target;
    };
    void runFontDialog(QLineEdit* edit);
    void applyFont(QLineEdit* edit, const QFont& font);
    void showItem(int row);
    QStringList sectionItems(const QString& section) const;
    ItemTexts readItem(const QString& section, const QString& item) const;
    void display(const ItemTexts& texts);

    std::unique_ptr<Ui::TLanguageEditorForm> m_ui;
    QFontDialog* m_fontDialog = nullptr;
    std::unique_ptr<FontColorChoice> m_fontColor;
    QLineEdit* m_fontTarget = nullptr;
    bool m_activated = false;
};

}  // namespace kiv
