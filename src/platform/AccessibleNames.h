#pragma once
// Names for the parts a screen reader reaches that Qt leaves unnamed.
class QWidget;

namespace kiv {

// The text field of an editable combo box takes the name of the box's label (its
// buddy), without the '&' of the mnemonic; Qt names only the box itself.
void NameEditableCombos(QWidget* window);

}  // namespace kiv
