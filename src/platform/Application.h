#pragma once
// The application object: title, help file, hint delay, the screen cursor table,
// an application-wide hook that sees events before any widget does, and the default
// error display: an exception that leaves an event handler is shown in an error box
// and the event loop goes on.
#include <QApplication>
#include <QCursor>

#include <exception>
#include <functional>
#include <map>

namespace kiv {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    static TApplication* instance();

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QString helpFile() const { return m_helpFile; }
    void setHelpFile(const QString& path) { m_helpFile = path; }
    int hintDelay() const { return m_hintDelay; }
    void setHintDelay(int ms) { m_hintDelay = ms; }

    // Screen cursors by number; an unregistered number gives the default arrow.
    void setScreenCursor(int number, const QCursor& cursor);
    bool hasScreenCursor(int number) const;
    QCursor screenCursor(int number) const;

    // Sees every event the loop delivers, before its receiver; returns true to
    // consume it.
    using MessageHook = std::function<bool(QObject* receiver, QEvent* event)>;
    void setMessageHook(MessageHook hook) { m_hook = std::move(hook); }

    bool notify(QObject* receiver, QEvent* event) override;
    void showException(const std::exception& error);
    void showException(std::exception_ptr error);

private:
    QString m_title;
    QString m_helpFile;
    int m_hintDelay = 500;
    std::map<int, QCursor> m_cursors;
    MessageHook m_hook;
    bool m_showingError = false;
};

// Runs a command and shows its exception, if any, as the default display does.
// For code that calls handlers outside an event (timers, start-up).
template <typename F>
void runGuarded(F&& command) {
    try {
        command();
    } catch (...) {
        TApplication::instance()->showException(std::current_exception());
    }
}

}  // namespace kiv
