#pragma once
// Menus for keyboard and screen-reader users: where a menu opens at, how the menu bar is
// reached without a mouse, and the names a reader speaks as a menu opens.
class QMenu;
class QMenuBar;

namespace kiv {

// Once the menu shows, its first entry the keyboard can reach is the current one, so a
// reader announces the menu and that entry as it opens.
void FocusFirstEntryWhenShown(QMenu* menu);

// F10 opens the bar's first menu at its first entry; Escape in a menu opened so closes it
// and leaves the focus where it was. Each menu of the bar is named after its caption.
void InstallMenuBarKeys(QMenuBar* bar);

}  // namespace kiv
