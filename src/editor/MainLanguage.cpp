// The language commands and the texts that follow the current language.
#include "document/DocumentNames.h"
#include "editor/Main.h"
#include "languages/LanguageStore.h"
#include "localisation/Locale.h"
#include "localisation/SelLangDlg.h"
#include "localisation/TwoLangDlg.h"
#include "ui_TwoLangDlg.h"
#include "platform/Application.h"
#include "platform/Prompts.h"

#include <memory>

namespace kiv {

// Keeps the window's own texts in step with the member Language. LoadLanguageTexts is where they
// all arrive: it reads the set for Language and copies it into the form's members, both when the
// store signals a change and after a language command has set Language. Each command therefore
// sets Language first and loads afterwards. The signals are connected before the store starts, so
// that a report made during start() already finds its receiver.
void TMainForm::StartLanguageStore() {
    connect(&m_languageTexts, &LanguageTexts::storeDamaged, this, [this](const QString& message) {
        Prompts::current().warning(this, TApplication::instance()->title(), message);
    });
    connect(&m_languageTexts, &LanguageTexts::storeBusy, this, &TMainForm::ReportBusyStore);
    connect(&m_languageTexts, &LanguageTexts::textsChanged, this, &TMainForm::LoadLanguageTexts);
    runGuarded([&] { m_languageTexts.start(); });
}

void TMainForm::ReportBusyStore() {
    // Both the storeBusy signal and a read that finds the store busy lead here. The flag is set
    // before the notice opens, so a report arriving while it is up returns at once.
    if (m_storeBusyReported) return;
    m_storeBusyReported = true;
    Prompts::current().notice(this, TApplication::instance()->title(),
                              QStringLiteral("The language store is kept busy by another program; "
                                             "the window uses its built-in texts."));
}

void TMainForm::LoadLanguageTexts() {
    const WindowTexts texts = m_languageTexts.read(Language);
    NotFoundText = texts.notFound;
    ModifiedText = texts.modified;
    UntitledText = texts.untitled;
    LanguageDlgCaption = texts.languageDlgCaption;
    LanguageGridHeader = texts.languageGridHeader;
    TabDlgCaption = texts.tabDlgCaption;
    TabDlgLabel = texts.tabDlgLabel;
    if (texts.storeBusy) ReportBusyStore();
    // The untitled name shows in the caption.
    if (FileName.isEmpty()) setWindowTitle(MakeCaption(TApplication::instance()->title(), UntitledText));
}

// Nothing changes unless OK was given for a language other than the current one; choosing the
// current language again therefore leaves the settings that ResetDefaults touches alone.
void TMainForm::moLanguageClick() {
    auto dialog = std::make_unique<TSelectLanguageDialog>(this);
    dialog->setWindowTitle(LanguageDlgCaption);
    dialog->GridHeader = LanguageGridHeader;
    const int result = dialog->exec();
    // A store without languages shows the header row alone, and OK on it chooses its text:
    // that name then is the language, whose texts are the built-in English ones.
    if (result != QDialog::Accepted || dialog->SelectedLanguage == Language) return;
    const QString chosen = dialog->SelectedLanguage;
    Language = chosen;
    ResetDefaults();
    // The chosen language stays current; the defaults would put English back.
    Language = chosen;
    LoadLanguageTexts();
}

void TMainForm::moLocalisationClick() {
    auto chooser = std::make_unique<TTwoLanguageDialog>(this);
    if (const QString nothing = chooser->NothingToEditMessage(); !nothing.isEmpty()) {
        Prompts::current().notice(this, TApplication::instance()->title(), nothing);
        return;
    }
    const int result = chooser->exec();
    const QString editLanguage = chooser->EditLanguage;
    const QString templateLanguage = chooser->TemplateLanguage;
    const bool newLanguage = chooser->NewLanguage;
    // The answers were copied out above because they belong to the dialog, which is destroyed
    // here, before the language editor opens.
    chooser.reset();
    if (result != QDialog::Accepted) return;
    // A new language is filled from the template before the editor opens on it.
    if (newLanguage) {
        TRegistry registry;
        CopyLanguage(registry, templateLanguage, editLanguage);
    }
    auto editor = std::make_unique<TLanguageEditorForm>(this);
    editor->SourceLanguage = templateLanguage;
    editor->TargetLanguage = editLanguage;
    editor->exec();
    editor.reset();
    // The result of exec() is not looked at: however the editor closes, the edited language
    // becomes the current one.
    Language = editLanguage;
    LoadLanguageTexts();
}

}  // namespace kiv
