/*
 * Makes F1 open the help window from the widget that has the key. A filter on the application
 * object sees the key press before its widget does, derives a topic number from the receiver and
 * asks for that topic, or for the contents when the number is 0. The number is taken before the
 * menus close, since closing them loses the highlighted entry.
 */
#include "help/HelpKey.h"

#include "platform/Application.h"
#include "help/HelpWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace kiv {
namespace {

int32_t OwnContext(const QObject* object) {
    return object ? object->property("helpContext").toInt() : 0;
}

QAction* HighlightedEntry(QObject* receiver) {
    if (auto* menu = qobject_cast<QMenu*>(receiver)) return menu->activeAction();
    if (auto* bar = qobject_cast<QMenuBar*>(receiver)) return bar->activeAction();
    return nullptr;
}

void CloseMenus() {
    // The count bounds the loop in case a popup refuses to close and stays active.
    for (int i = 0; i < 16; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        popup->close();
    }
}

class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier)) return false;
        // A held key repeats; the repeats are swallowed so that one press asks for help once.
        if (key->isAutoRepeat()) return true;
        int32_t context = HelpContextAt(receiver);
        CloseMenus();
        runGuarded([context] {
            if (context > 0)
                THelpWindow::ShowTopic(context);
            else
                THelpWindow::ShowContents();
        });
        return true;
    }
};

}  // namespace

int32_t HelpContextAt(QObject* receiver) {
    // The entry's own number wins, then its submenu's; failing both, the search goes on from the
    // menu widget up through its parents.
    if (QAction* entry = HighlightedEntry(receiver)) {
        if (int32_t c = OwnContext(entry)) return c;
        if (int32_t c = OwnContext(entry->menu())) return c;
    }
    QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) widget = QApplication::focusWidget();
    if (!widget) widget = QApplication::activeWindow();
    for (; widget; widget = widget->parentWidget())
        if (int32_t c = OwnContext(widget)) return c;
    return 0;
}

void InstallHelpKey() {
    static bool installed = false;
    if (installed || !qApp) return;
    qApp->installEventFilter(new HelpKeyFilter(qApp));
    installed = true;
}

}  // namespace kiv
