#include "platform/Application.h"

#include "platform/Errors.h"
#include "platform/Prompts.h"

#include <QWidget>

namespace kiv {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
    QString detail;
    if (auto* e = dynamic_cast<const Exception*>(&error)) detail = QString::fromStdString(e->detail());
    Prompts::current().error(activeWindow(), m_title, QString::fromStdString(error.what()), detail);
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
