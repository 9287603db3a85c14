#pragma once
// Where the program's windows first appear: in the middle of the primary screen.
class QWidget;

namespace kiv {

// Moves window so that its frame (its own rectangle before it is first shown) stands in
// the middle of the primary screen's available area; does nothing without a screen.
void CentreOnScreen(QWidget* window);

}  // namespace kiv
