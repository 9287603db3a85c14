#pragma once
// The texts the main window shows in its language, and the language store's start: an
// empty store is seeded with the built-in languages, and a store that another program
// keeps locked at the start is started on a thread of its own once it is free, so that
// the window shows at once with the built-in texts and follows the store later.
// Widget-free: the window shows what it tells.
#include <QObject>
#include <QString>

#include <memory>

namespace kiv {

// The seven texts of the main window in one language.
struct WindowTexts {
    QString notFound, modified, untitled, languageDlgCaption, languageGridHeader, tabDlgCaption, tabDlgLabel;
    // The store kept us waiting: the texts not read by then are the built-in ones.
    bool storeBusy = false;
};

class LanguageTexts : public QObject {
    Q_OBJECT
public:
    explicit LanguageTexts(QObject* parent = nullptr);
    // Waits for a late start still running (at most the store's patience).
    ~LanguageTexts() override;

    // Opens the store without waiting for it: a damaged one is told (storeDamaged), an
    // empty one seeded; a locked one is started later (textsChanged or storeBusy follows).
    // Throws what seeding throws, after the late start is under way.
    void start();
    // The texts of language: from the store, else the built-in tables. Right after a
    // start that found the store locked, the built-in ones without asking the store.
    WindowTexts read(const QString& language);

signals:
    // The store started late: the texts of any language may read differently now.
    void textsChanged();
    // The store stayed busy through the late start: the built-in texts stay.
    void storeBusy();
    // The store file is damaged; message names it.
    void storeDamaged(const QString& message);

private:
    class LateStart;
    bool m_busyAtStart = false;  // the first read then skips the store
};

}  // namespace kiv
