#include "localisation/LanguageTexts.h"

#include "base/Errors.h"
#include "languages/LanguageSeed.h"
#include "languages/LanguageText.h"
#include "store/Registry.h"

#include <QThread>

#include <exception>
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

}  // namespace

// Seeds a store that was locked at the start, on a thread of its own. The outcome comes
// back through a queued call to this object: its destruction (after the wait) drops a
// call still queued, so the call never reaches a service being destroyed.
class LanguageTexts::LateStart : public QObject {
public:
    explicit LateStart(LanguageTexts* texts) : QObject(texts) {
        m_thread.reset(QThread::create([this, texts] {
            TRegistry registry = windowRegistry();
            bool busy = true;
            try {
                RegistryFile::Session session(registry.file(), true);
                if (session.connected()) SeedLanguages(registry);
                busy = registry.file().busy();
            } catch (const Exception&) {
                busy = registry.file().busy();  // a refused write leaves the built-in texts
            }
            QMetaObject::invokeMethod(
                this,
                [this, texts, busy] {
                    if (busy)
                        emit texts->storeBusy();
                    else
                        emit texts->textsChanged();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }));
        m_thread->start();
    }
    ~LateStart() override { m_thread->wait(); }

private:
    std::unique_ptr<QThread> m_thread;
};

LanguageTexts::LanguageTexts(QObject* parent) : QObject(parent) {}

LanguageTexts::~LanguageTexts() = default;

void LanguageTexts::start() {
    // A store that another program keeps locked is not waited for here.
    TRegistry registry = windowRegistry({0, 1});
    RegistryFile& file = registry.file();
    RegistryFile::Session session(file, true);
    if (!file.problem().empty()) {
        emit storeDamaged(QString::fromStdString(file.problem()));
        return;
    }
    std::exception_ptr seedError;
    if (session.connected()) {
        try {
            SeedLanguages(registry);
        } catch (...) {
            seedError = std::current_exception();
        }
    }
    m_busyAtStart = file.busy();
    if (m_busyAtStart) new LateStart(this);
    if (seedError) std::rethrow_exception(seedError);
}

WindowTexts LanguageTexts::read(const QString& language) {
    TRegistry registry = windowRegistry();
    const bool skipStore = std::exchange(m_busyAtStart, false);
    std::optional<RegistryFile::Session> session;
    if (!skipStore) session.emplace(registry.file());
    // Once the store has kept us waiting, the remaining texts come from the tables.
    const auto text = [&](const QString& section, const char* item) {
        const QString name = QString::fromLatin1(item);
        if (skipStore || registry.file().busy()) return BuiltInLanguageText(language, section, name);
        return LanguageText(registry, language, section, name);
    };
    const QString common = QStringLiteral("Common Texts");
    const QString dialogs = QStringLiteral("Dialogs");
    WindowTexts texts;
    texts.notFound = text(common, "Find Message");
    texts.modified = text(common, "Modified Message");
    texts.untitled = text(common, "New File Message");
    texts.languageDlgCaption = text(dialogs, "Language Dlg Caption");
    texts.languageGridHeader = text(dialogs, "Language Grid Header");
    texts.tabDlgCaption = text(dialogs, "Tab Stop Dlg Caption");
    texts.tabDlgLabel = text(dialogs, "Tab Stop Label");
    texts.storeBusy = registry.file().busy();
    return texts;
}

}  // namespace kiv
