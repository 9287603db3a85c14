#include "platform/Application.h"

#include "base/Errors.h"
#include "base/ReadableName.h"
#include "platform/LineEditAccessible.h"
#include "platform/MenuAccessible.h"
#include "platform/Prompts.h"

#include <QWidget>

#include <new>

namespace kiv {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstallMenuAccessible();
    InstallLineEditAccessible();
}

TApplication::~TApplication() = default;

TApplication* TApplication::instance() {
    return static_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::setScreenCursor(int number, const QCursor& cursor) {
    m_cursors[number] = cursor;
}

bool TApplication::hasScreenCursor(int number) const {
    return m_cursors.count(number) != 0;
}

QCursor TApplication::screenCursor(int number) const {
    auto it = m_cursors.find(number);
    return it == m_cursors.end() ? QCursor(Qt::ArrowCursor) : it->second;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        if (m_hook && m_hook(receiver, event)) return true;
        return QApplication::notify(receiver, event);
    } catch (...) {
        showException(std::current_exception());
        return true;
    }
}

void TApplication::showException(const std::exception& error) {
    // An error while an error box is up (a repaint that runs out of memory again, say) is
    // not stacked on it: the box already tells, and a loop of boxes would never end.
    if (m_showingError) return;
    m_showingError = true;
    struct Shown {
        bool& flag;
        ~Shown() { flag = false; }
    } shown{m_showingError};
    QString text = QString::fromStdString(error.what());
    QString detail;
    // The detail is often a file name as its bytes: shown as the other boxes show names.
    if (auto* e = dynamic_cast<const Exception*>(&error)) detail = QString::fromStdString(ReadableName(e->detail()));
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        text = QStringLiteral("Out of memory: the last command could not be completed.");
        detail = QStringLiteral("The text and the working copy are as they were before it.");
    }
    Prompts::current().error(activeWindow(), m_title, text, detail);
}

void TApplication::showException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showException(std::runtime_error("Unknown error"));
    }
}

}  // namespace kiv
