#pragma once
// F1 anywhere in the program: the help topic of the highlighted entry of an open menu,
// else of the focused control, else of the nearest window or control around it that has
// one, else the contents. Controls, menus and actions carry their topic in the dynamic
// property "helpContext" (an int; 0 or none means "ask the parent").
#include <cstdint>

class QObject;

namespace kiv {

// The help context for an F1 that receiver gets; 0 when nothing around it has one.
int32_t HelpContextAt(QObject* receiver);

// Installs the F1 handler for the whole application; calling it again does nothing.
void InstallHelpKey();

}  // namespace kiv
