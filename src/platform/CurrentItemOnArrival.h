#pragma once
// A list or table that takes the focus tells a reader its current entry, as it does when
// the entry changes: Qt tells only that the view itself has the focus, and a reader then
// speaks "table with 2 rows" and not the language it stands on. Likewise a closed combo
// box whose choice the arrows change tells the entry chosen, which Qt 6.4 tells a reader
// in no way it speaks.
class QAbstractItemView;
class QComboBox;

namespace kiv {

void ReadCurrentItemOnArrival(QAbstractItemView* view);
void ReadChoiceChanges(QComboBox* box);

}  // namespace kiv
