#pragma once
// For tests only: the editing component inside EditControl, for tests that measure its
// layout or edit it in its own byte positions. The program never reaches past
// EditControl's interface.
#include "editcontrol/EditControl.h"

#include <Qsci/qsciscintilla.h>

namespace kiv {

QsciScintilla& scintillaForTests(EditControl& edit);

}  // namespace kiv
