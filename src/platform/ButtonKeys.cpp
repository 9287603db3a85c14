/*
 * Routes Enter to the focused push button through one event filter, shared by the window's buttons
 * and owned by the window.
 */
#include "platform/ButtonKeys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace kiv {
namespace {

class FocusedButtonEnter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Enter on the keypad carries KeypadModifier, so that one is let through; with Ctrl, Shift
        // or Alt the key stays Qt's.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled()) return false;
        // A held key clicks once; its repeats are still swallowed, or they would reach the default
        // button.
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};

}  // namespace

void FocusedButtonsTakeEnter(QWidget* window) {
    auto* filter = new FocusedButtonEnter(window);
    for (QPushButton* button : window->findChildren<QPushButton*>()) button->installEventFilter(filter);
}

}  // namespace kiv
