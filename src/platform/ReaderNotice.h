#pragma once
// A short notice that a screen reader speaks and that nobody has to dismiss ("12
// replaced", "Saved", the link that Tab reached in the help). Qt 6.4 has no announcement
// of its own, and a reader does not hear a description or name that changes (Qt tells it
// the object, not the text): the notice is a notification of the active window that shows
// outside its visible area, which a reader speaks as it shows, and goes after a while.
// Nothing is done while no reader listens, or when no window of ours is active.
#include <QString>

namespace kiv {

void TellReader(const QString& notice);

}  // namespace kiv
