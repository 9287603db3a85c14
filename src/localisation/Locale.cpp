/*
 * Runs the dialog that edits one language's texts beside those of another. The first show opens
 * the store, fills the section list and loads the first item; after that a section or item change
 * reads both texts into an ItemTexts, and display puts them into the two boxes. CurrentSection and
 * CurrentItem record where the boxes belong, and SaveItem writes by them, so they change only
 * after the reads have succeeded. A failed change of section or item puts the controls back and
 * throws on.
 */
#include "localisation/Locale.h"

#include "localisation/FontColorChoice.h"
#include "languages/LanguageStore.h"
#include "platform/AccessibleNames.h"
#include "platform/Application.h"
#include "platform/Beep.h"
#include "platform/ButtonKeys.h"
#include "platform/CurrentItemOnArrival.h"
#include "ui_Locale.h"
#include "platform/CentreOnScreen.h"

#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>

namespace kiv {
namespace {

QFont pixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

TLanguageEditorForm::TLanguageEditorForm(QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TLanguageEditorForm>()) {
    m_ui->setupUi(this);
    setFont(pixelFont(QStringLiteral("Times New Roman"), 13));
    m_ui->TitleLabel->setFont(pixelFont(QStringLiteral("Times New Roman"), 37, true));
    for (QWidget* w : {m_ui->SourceLabel, m_ui->TargetLabel})
        w->setFont(pixelFont(QStringLiteral("Times New Roman"), 21));
    for (QWidget* w : {m_ui->SourceData, m_ui->TargetData})
        w->setFont(pixelFont(QStringLiteral("Times New Roman"), 21, true));
    for (QWidget* w : {m_ui->SourceEdit, m_ui->TargetEdit}) w->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 13));
    // Set before the signals are connected, so it starts no section change while Registry is still
    // null. LoadSections keeps this text when the source language lists no sections.
    m_ui->SectionCombo->setEditText(QStringLiteral("File"));

    connect(m_ui->SectionCombo, &QComboBox::currentTextChanged, this, [this] { SectionComboChange(); });
    connect(m_ui->ItemsList, &QListWidget::currentRowChanged, this, [this] { ItemsListClick(); });
    connect(m_ui->SaveButton, &QPushButton::clicked, this, &TLanguageEditorForm::SaveButtonClick);
    connect(m_ui->CloseButton, &QPushButton::clicked, this, &TLanguageEditorForm::CloseButtonClick);
    connect(m_ui->SourceFontButton, &QToolButton::clicked, this, &TLanguageEditorForm::SourceFontButtonClick);
    connect(m_ui->TargetFontButton, &QToolButton::clicked, this, &TLanguageEditorForm::TargetFontButtonClick);
    m_ui->SaveButton->installEventFilter(this);
    FocusedButtonsTakeEnter(this);
    NameEditableCombos(this);
    ReadCurrentItemOnArrival(m_ui->ItemsList);

    m_fontDialog = new QFontDialog(this);
    // FontColorChoice and the button box search below look through child widgets, which calls for
    // Qt's own dialog and not the platform's.
    m_fontDialog->setOption(QFontDialog::DontUseNativeDialog);
    m_fontColor = std::make_unique<FontColorChoice>(m_fontDialog);
    if (auto* box = m_fontDialog->findChild<QDialogButtonBox*>()) {
        QPushButton* apply = box->addButton(QDialogButtonBox::Apply);
        connect(apply, &QPushButton::clicked, this, [this] {
            // m_fontTarget is set only while runFontDialog runs, so Apply changes the edit the
            // dialog was opened for and leaves the dialog open.
            if (m_fontTarget) applyFont(m_fontTarget, m_fontDialog->currentFont());
        });
    }
    CentreOnScreen(this);
}

TLanguageEditorForm::~TLanguageEditorForm() {
    Registry.reset();
}

void TLanguageEditorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Later shows stop here, so the store is not opened again and the chosen section and item
    // stay. The two languages must be set before the first show, since the labels are filled only
    // then.
    if (m_activated) return;
    m_activated = true;
    m_ui->SectionCombo->setFocus();
    FormActivate();
}

void TLanguageEditorForm::FormActivate() {
    m_ui->SourceData->setText(SourceLanguage);
    m_ui->TargetData->setText(TargetLanguage);
    // Each text is read with its language, as the labels above it show.
    m_ui->SourceEdit->setAccessibleName(m_ui->SourceLabel->text() + QLatin1Char(' ') + SourceLanguage);
    m_ui->TargetEdit->setAccessibleName(m_ui->TargetLabel->text() + QLatin1Char(' ') + TargetLanguage);
    Registry = std::make_unique<TRegistry>();
    LoadSections();
    // LoadSections keeps the combo's signals blocked, so the first section has to be loaded by
    // this call.
    SectionComboChange();
}

void TLanguageEditorForm::LoadSections() {
    QStringList sections;
    ListSections(*Registry, SourceLanguage, sections);
    // The listing is done by now, so a store error leaves the combo untouched. Blocking matters
    // because clear and addItems change the current text, and each change would start a section
    // load.
    const QSignalBlocker block(m_ui->SectionCombo);
    const QString text = m_ui->SectionCombo->currentText();
    m_ui->SectionCombo->clear();
    m_ui->SectionCombo->addItems(sections);
    if (sections.isEmpty())
        m_ui->SectionCombo->setEditText(text);
    else
        m_ui->SectionCombo->setCurrentIndex(0);
    CurrentSection = m_ui->SectionCombo->currentText();
}

void TLanguageEditorForm::SectionComboChange() {
    // Every read comes first: a store error leaves the section, the item, the list and
    // both boxes as they were, so that the next save writes where the boxes belong.
    const QString section = m_ui->SectionCombo->currentText();
    try {
        const QStringList items = sectionItems(section);
        const ItemTexts first = items.isEmpty() ? ItemTexts{} : readItem(section, items.front());
        CurrentSection = section;
        // LoadItems selects the first row with the list's signals blocked, so the texts already
        // read are displayed directly and not read a second time.
        LoadItems(items);
        display(first);
    } catch (...) {
        const QSignalBlocker block(m_ui->SectionCombo);
        // A section text that is not in the list gives index -1, which empties the box;
        // setEditText must therefore come second to put the text back.
        m_ui->SectionCombo->setCurrentIndex(m_ui->SectionCombo->findText(CurrentSection, Qt::MatchExactly));
        m_ui->SectionCombo->setEditText(CurrentSection);
        throw;
    }
}

QStringList TLanguageEditorForm::sectionItems(const QString& section) const {
    // Only a section of the source language reaches the store: a name being typed
    // would otherwise be created as an empty section at every keystroke.
    QStringList items;
    // MatchFixedString ignores case, as the store's names do: typing "file" finds "File".
    if (!section.isEmpty() && m_ui->SectionCombo->findText(section, Qt::MatchFixedString) >= 0)
        ListItems(*Registry, SourceLanguage, section, items);
    return items;
}

void TLanguageEditorForm::LoadItems(const QStringList& items) {
    const QSignalBlocker block(m_ui->ItemsList);
    m_ui->ItemsList->clear();
    m_ui->ItemsList->addItems(items);
    if (!items.isEmpty()) m_ui->ItemsList->setCurrentRow(0);
}

void TLanguageEditorForm::ItemsListClick() {
    showItem(m_ui->ItemsList->currentRow());
}

// Both reads finish before anything is shown, so an error in the second never leaves a source text
// beside another item's target text.
TLanguageEditorForm::ItemTexts TLanguageEditorForm::readItem(const QString& section, const QString& item) const {
    return {item, ReadItem(*Registry, SourceLanguage, section, item), ReadItem(*Registry, TargetLanguage, section, item)};
}

void TLanguageEditorForm::showItem(int row) {
    // Row -1 means that no item is current; the boxes are then emptied and the target box is
    // disabled.
    QListWidgetItem* item = row >= 0 ? m_ui->ItemsList->item(row) : nullptr;
    if (!item) {
        display({});
        return;
    }
    try {
        display(readItem(CurrentSection, item->text()));
    } catch (...) {
        // The list goes back to the item the boxes still show.
        const QSignalBlocker block(m_ui->ItemsList);
        const auto shown = m_ui->ItemsList->findItems(CurrentItem, Qt::MatchExactly);
        // With no item shown before, or none of that name in the list, the selection is cleared.
        m_ui->ItemsList->setCurrentItem(CurrentItem.isEmpty() || shown.isEmpty() ? nullptr : shown.front());
        throw;
    }
}

void TLanguageEditorForm::display(const ItemTexts& texts) {
    // No item shown: nothing to read, nothing to save.
    CurrentItem = texts.name;
    m_ui->TargetEdit->setEnabled(!texts.name.isEmpty());
    m_ui->SourceEdit->setText(texts.source);
    m_ui->TargetEdit->setText(texts.target);
}

void TLanguageEditorForm::SaveItem() {
    // While the combo holds a half-typed section name, no items are listed and CurrentItem is
    // empty, so nothing is written under that name.
    if (CurrentItem.isEmpty() || !Registry) return;
    WriteItem(*Registry, TargetLanguage, CurrentSection, CurrentItem, m_ui->TargetEdit->text());
}

void TLanguageEditorForm::SaveButtonClick() {
    SaveItem();
    QListWidget* list = m_ui->ItemsList;
    const int row = list->currentRow();
    // With three items, rows 0 and 1 move on to the next, while row 2 beeps and stays, as does row
    // -1. A save that throws never gets this far, so the unsaved item stays selected.
    if (row >= 0 && row < list->count() - 1) {
        {
            // Blocked so that the row change does not load the item through the signal as well as
            // through the call below.
            const QSignalBlocker block(list);
            list->setCurrentRow(row + 1);
        }
        ItemsListClick();
    } else {
        Beep();
    }
    m_ui->TargetEdit->setFocus();
}

void TLanguageEditorForm::CloseButtonClick() {
    setResult(QDialog::Accepted);
    // The window closes also when the save fails; the error is shown after.
    try {
        SaveItem();
    } catch (...) {
        done(QDialog::Accepted);
        throw;
    }
    done(QDialog::Accepted);
}

// Saves when the focus leaves the Save button. The event is passed on in every case, so the
// button's own focus handling still runs.
bool TLanguageEditorForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->SaveButton && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control of this window saves; switching windows does not.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            runGuarded([this] { SaveItem(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TLanguageEditorForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through the Close button so that the current item is saved; QDialog's own handling
        // of Escape would reject the dialog without saving.
        m_ui->CloseButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TLanguageEditorForm::SourceFontButtonClick() {
    runFontDialog(m_ui->SourceEdit);
}

void TLanguageEditorForm::TargetFontButtonClick() {
    runFontDialog(m_ui->TargetEdit);
}

// The dialog starts from the edit's present font and colour. Cancelling undoes nothing that Apply
// has already set, because only an accepted dialog is applied here.
void TLanguageEditorForm::runFontDialog(QLineEdit* edit) {
    m_fontTarget = edit;
    m_fontDialog->setCurrentFont(edit->font());
    m_fontColor->setColor(edit->palette().color(QPalette::Active, QPalette::Text));
    if (m_fontDialog->exec() == QDialog::Accepted) applyFont(edit, m_fontDialog->selectedFont());
    m_fontTarget = nullptr;
}

// Font and colour are set together, so OK and Apply have the same effect. The colour comes from
// the list and is not part of the QFont.
void TLanguageEditorForm::applyFont(QLineEdit* edit, const QFont& font) {
    edit->setFont(font);
    FontColorChoice::applyTo(edit, m_fontColor->color());
}

}  // namespace kiv
