/*
 * Extends Qt's accessible application object with the open popup menus that name it as their
 * parent. Windows keep Qt's indexes and the menus follow, so the count, the lookup by index and
 * the reverse lookup must agree on that order. The menus are collected afresh on each call, and a
 * factory puts the object in place.
 */
#include "platform/ApplicationAccessible.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QMenu>

namespace kiv {
namespace {

class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(freeMenus().size()); }

    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        // With two windows and one free menu, index 2 is menu 0 and index 3 gives null.
        if (index < windows) return QAccessibleApplication::child(index);
        const QList<QMenu*> menus = freeMenus();
        return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - windows)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0 || !child) return window;
        const int menu = int(freeMenus().indexOf(qobject_cast<QMenu*>(child->object())));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + menu;
    }

private:
    // The open menus whose parent on the bus is the application itself.
    QList<QMenu*> freeMenus() const {
        QList<QMenu*> menus;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(window);
            if (!menu || !menu->isVisible()) continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
            // A menu opened from a bar or another menu reports that as its parent and is left out
            // here, so it is not listed twice.
            if (iface && iface->parent() == this) menus.append(menu);
        }
        return menus;
    }
};

QAccessibleInterface* applicationAccessible(const QString&, QObject* object) {
    // Null for other objects leaves them to the remaining factories.
    return object && object == QCoreApplication::instance() ? new ApplicationAccessible : nullptr;
}

}  // namespace

void InstallApplicationAccessible() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(applicationAccessible);
}

}  // namespace kiv
