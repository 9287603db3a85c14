// The language commands and the texts that follow the current language.
#include "document/DocumentNames.h"
#include "editor/Main.h"
#include "languages/LanguageSeed.h"
#include "languages/LanguageText.h"
#include "languages/LanguageStore.h"
#include "localisation/Locale.h"
#include "localisation/SelLangDlg.h"
#include "localisation/TwoLangDlg.h"
#include "ui_TwoLangDlg.h"
#include "platform/Application.h"
#include "platform/Prompts.h"

#include <QThread>

#include <optional>
#include <utility>

namespace kiv {

namespace {

// The window waits this long for a store that another program keeps locked, then
// goes on with the built-in texts (its seven texts are read in one go).
constexpr BusyPatience WindowPatience{2000, 1};

TRegistry windowRegistry(BusyPatience patience = WindowPatience) {
    auto file = std::make_shared<RegistryFile>(RegistryFile::defaultPath());
    file->setPatience(patience);
    return TRegistry(file);
}

// Starts (seeds) a store that was locked when the window was created, on a thread of
// its own so that the window shows at once. The window hears the outcome through a
// queued call; destroying the window waits for the thread (at most the patience).
class LateStoreStart : public QObject {
public:
    explicit LateStoreStart(TMainForm* window) : QObject(window) {
        m_thread.reset(QThread::create([this, window] {
            TRegistry registry = windowRegistry();
            bool busy = true;
            try {
                RegistryFile::Session session(registry.file(), true);
                if (session.connected()) SeedLanguages(registry);
                busy = registry.file().busy();
            } catch (const Exception&) {
                busy = registry.file().busy();  // a refused write leaves the built-in texts
            }
            // Delivered through this object: its destruction (after the wait) drops a
            // call still queued, so the call never reaches a window being destroyed.
            QMetaObject::invokeMethod(
                this,
                [this, window, busy] {
                    if (busy)
                        window->ReportBusyStore();
                    else
                        window->LoadLanguageTexts();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }));
        m_thread->start();
    }
    ~LateStoreStart() override { m_thread->wait(); }

private:
    std::unique_ptr<QThread> m_thread;
};

}  // namespace

void TMainForm::StartLanguageStore() {
    // A store that another program keeps locked is not waited for here.
    TRegistry registry = windowRegistry({0, 1});
    RegistryFile& file = registry.file();
    RegistryFile::Session session(file, true);
    if (!file.problem().empty()) {
        Prompts::current().warning(this, TApplication::instance()->title(), QString::fromStdString(file.problem()));
        return;
    }
    if (session.connected()) runGuarded([&] { SeedLanguages(registry); });
    m_storeBusyAtStart = file.busy();
    if (m_storeBusyAtStart) new LateStoreStart(this);
}

void TMainForm::ReportBusyStore() {
    if (m_storeBusyReported) return;
    m_storeBusyReported = true;
    Prompts::current().notice(this, TApplication::instance()->title(),
                              QStringLiteral("The language store is kept busy by another program; "
                                             "the window uses its built-in texts."));
}

void TMainForm::LoadLanguageTexts() {
    TRegistry registry = windowRegistry();
    const bool skipStore = std::exchange(m_storeBusyAtStart, false);
    std::optional<RegistryFile::Session> session;
    if (!skipStore) session.emplace(registry.file());
    // Once the store has kept us waiting, the remaining texts come from the tables.
    const auto text = [&](const QString& section, const char* item) {
        const QString name = QString::fromLatin1(item);
        if (skipStore || registry.file().busy()) return BuiltInLanguageText(Language, section, name);
        return LanguageText(registry, Language, section, name);
    };
    const QString common = QStringLiteral("Common Texts");
    const QString dialogs = QStringLiteral("Dialogs");
    NotFoundText = text(common, "Find Message");
    ModifiedText = text(common, "Modified Message");
    UntitledText = text(common, "New File Message");
    LanguageDlgCaption = text(dialogs, "Language Dlg Caption");
    LanguageGridHeader = text(dialogs, "Language Grid Header");
    TabDlgCaption = text(dialogs, "Tab Stop Dlg Caption");
    TabDlgLabel = text(dialogs, "Tab Stop Label");
    if (registry.file().busy()) ReportBusyStore();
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
