/*
 * Presents the link label to assistive technology through a factory registered with Qt. Qt asks
 * the factory for an interface by class name, and the interface it gets reads its texts from the
 * label and sends a press to the label's Click.
 */
#include "about/KivUrlAccessible.h"

#include "about/KivUrl.h"

#include <QAccessibleWidget>

namespace kiv {
namespace {

class KivUrlAccessible : public QAccessibleWidget {
public:
    explicit KivUrlAccessible(TKivUrl* label) : QAccessibleWidget(label, QAccessible::Link) {
        addControllingSignal(QStringLiteral("linkActivated(QString)"));
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return label()->accessibleName().isEmpty() ? label()->text() : label()->accessibleName();
        case QAccessible::Description:
        case QAccessible::Value:
            return label()->Target();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override {
        // Click itself returns early for a disabled label, so this needs no check of its own.
        if (name == pressAction()) label()->Click();
    }

private:
    TKivUrl* label() const { return static_cast<TKivUrl*>(widget()); }
};

// Qt tries a widget's own class name and then its base classes, so a class derived from TKivUrl
// also ends up here. Null lets Qt go on looking elsewhere.
QAccessibleInterface* kivUrlAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("kiv::TKivUrl") && object && object->isWidgetType())
        return new KivUrlAccessible(static_cast<TKivUrl*>(object));
    return nullptr;
}

}  // namespace

void installKivUrlAccessible() {
    static bool installed = false;
    if (installed) return;
    QAccessible::installFactory(kivUrlAccessible);
    installed = true;
}

}  // namespace kiv
