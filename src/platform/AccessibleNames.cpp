/*
 * Gives the text fields of editable combo boxes their label's caption as accessible name.
 */
#include "platform/AccessibleNames.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace kiv {

QString WithoutMnemonic(QString caption) {
    // A placeholder keeps "&&" from being removed with the single marks: "R&&D &list" becomes "R&D
    // list".
    caption.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&'));
    return caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

void NameEditableCombos(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        auto* combo = qobject_cast<QComboBox*>(label->buddy());
        if (!combo || !combo->lineEdit()) continue;
        combo->lineEdit()->setAccessibleName(WithoutMnemonic(label->text().trimmed()));
    }
}

}  // namespace kiv
