#pragma once
// Enter on a push button that has the focus presses that button, as on the platform the
// program was made for: the window's default button takes Enter only while no other
// button has the focus. Qt's own rule presses the default button (or makes the first
// button the default when the window names none).
class QWidget;

namespace kiv {

// Applies the rule to every push button of window that exists now.
void FocusedButtonsTakeEnter(QWidget* window);

}  // namespace kiv
