// The language commands and the texts that follow the current language.
#include "editor/DocumentNames.h"
#include "editor/Main.h"
#include "localisation/LanguageSeed.h"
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

void TMainForm::moLanguageClick() {}
void TMainForm::moLocalisationClick() {}

}  // namespace kiv
