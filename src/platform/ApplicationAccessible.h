#pragma once
// The application object on the accessibility bus: its windows, as Qt lists them, and
// after them every open popup menu that belongs to no menu or bar (a right-click menu).
// Qt leaves popups out, and a reader ignores an object that is no child of its parent.
namespace kiv {

void InstallApplicationAccessible();  // once; later calls do nothing

}  // namespace kiv
