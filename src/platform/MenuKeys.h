#pragma once
// Menus for keyboard and screen-reader users: where a menu opens at, how the menu bar is
// reached without a mouse, and the names a reader speaks as a menu opens.
class QAction;
class QMenu;
class QPoint;
class QMenuBar;

namespace kiv {

// Runs a context menu at the global point: once it shows, its first entry the keyboard can
// reach is the current one, so a reader speaks it as the menu opens. When it closes with the
// focus where it was (no choice, or a command that left the focus there), it tells the
// reader that the focus is back.
QAction* ExecContextMenu(QMenu* menu, const QPoint& at);

// F10 opens the bar's first menu at its first entry; Escape in any menu of the bar closes it
// and leaves the bar, the focus back where it was before the bar took the keyboard. Each menu of the bar is named after its caption. A
// command chosen in a bar's menu tells the reader that the focus is back where it is.
void InstallMenuBarKeys(QMenuBar* bar);

}  // namespace kiv
