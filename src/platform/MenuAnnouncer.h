#pragma once
// What a reader hears as a menu opens and closes. An opening menu is announced as an
// activated window (its first entry takes the focus after that); when the last open menu
// closes, the window under it is announced as active again, before the focus goes back
// into it. In between, Qt's own reports that the window under the menu is active (sent
// each time the menu's window takes or gives the keyboard) and that a widget outside the
// menus has the focus are held back: a reader would speak them over the menu.
namespace kiv {

void InstallMenuAnnouncer();  // once; later calls do nothing

}  // namespace kiv
