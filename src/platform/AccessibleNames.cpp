#include "platform/AccessibleNames.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace kiv {

void NameEditableCombos(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        auto* combo = qobject_cast<QComboBox*>(label->buddy());
        if (!combo || !combo->lineEdit()) continue;
        QString name = label->text().trimmed();
        name.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
        combo->lineEdit()->setAccessibleName(name);
    }
}

}  // namespace kiv
