// The language commands and the texts that follow the current language.
#include "editor/DocumentNames.h"
#include "editor/Main.h"
#include "localisation/LanguageSeed.h"
#include "localisation/LanguageStore.h"
#include "localisation/Locale.h"
#include "localisation/SelLangDlg.h"
#include "localisation/TwoLangDlg.h"
#include "ui_TwoLangDlg.h"
#include "platform/Application.h"
#include "platform/Prompts.h"

namespace kiv {

void TMainForm::StartLanguageStore() {
    TRegistry registry;
    if (!registry.file().problem().empty()) {
        Prompts::current().warning(this, TApplication::instance()->title(),
                                   QString::fromStdString(registry.file().problem()));
        return;
    }
    runGuarded([&] { SeedLanguages(registry); });
}

void TMainForm::LoadLanguageTexts() {
    TRegistry registry;
    const QString common = QStringLiteral("Common Texts");
    const QString dialogs = QStringLiteral("Dialogs");
    NotFoundText = LanguageText(registry, Language, common, QStringLiteral("Find Message"));
    ModifiedText = LanguageText(registry, Language, common, QStringLiteral("Modified Message"));
    UntitledText = LanguageText(registry, Language, common, QStringLiteral("New File Message"));
    LanguageDlgCaption = LanguageText(registry, Language, dialogs, QStringLiteral("Language Dlg Caption"));
    LanguageGridHeader = LanguageText(registry, Language, dialogs, QStringLiteral("Language Grid Header"));
    TabDlgCaption = LanguageText(registry, Language, dialogs, QStringLiteral("Tab Stop Dlg Caption"));
    TabDlgLabel = LanguageText(registry, Language, dialogs, QStringLiteral("Tab Stop Label"));
    // The untitled name shows in the caption.
    if (FileName.isEmpty()) setWindowTitle(MakeCaption(TApplication::instance()->title(), UntitledText));
}

void TMainForm::moLanguageClick() {
    auto dialog = std::make_unique<TSelectLanguageDialog>(this);
    dialog->setWindowTitle(LanguageDlgCaption);
    dialog->GridHeader = LanguageGridHeader;
    const int result = dialog->exec();
    // The header row alone names no language.
    if (result != QDialog::Accepted || !dialog->HasLanguages() || dialog->SelectedLanguage == Language) return;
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
    chooser.reset();
    if (result != QDialog::Accepted) return;
    if (newLanguage) {
        TRegistry registry;
        CopyLanguage(registry, templateLanguage, editLanguage);
    }
    auto editor = std::make_unique<TLanguageEditorForm>(this);
    editor->SourceLanguage = templateLanguage;
    editor->TargetLanguage = editLanguage;
    editor->exec();
    editor.reset();
    Language = editLanguage;
    LoadLanguageTexts();
}

}  // namespace kiv
