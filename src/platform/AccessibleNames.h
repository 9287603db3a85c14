#pragma once
// Names for the parts a screen reader reaches that Qt leaves unnamed.
#include <QString>

class QWidget;

namespace kiv {

// A caption as a reader speaks it: without the '&' that marks a mnemonic ("&&" is an '&').
QString WithoutMnemonic(QString caption);

// The text field of an editable combo box takes the name of the box's label (its
// buddy), without the '&' of the mnemonic; Qt names only the box itself.
void NameEditableCombos(QWidget* window);

}  // namespace kiv
