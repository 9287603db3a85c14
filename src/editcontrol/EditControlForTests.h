#pragma once
// For tests only: what the program never asks of the control, and the editing component
// inside it, for tests that measure its layout or edit it in its own byte positions. The
// program never reaches past EditControl's interface.
#include "editcontrol/EditControl.h"

#include <Qsci/qsciscintilla.h>

#include <string>
#include <vector>

namespace kiv {

QsciScintilla& scintillaForTests(EditControl& edit);

// Replaces everything as an edit (one undo step); the caret at the start.
void setTextBytes(EditControl& edit, const std::string& text);
// Forgets every undo step; the text stays as it is.
void clearUndoHistory(EditControl& edit);
LineEnd lineEnd(EditControl& edit);  // what Enter inserts
bool wordWrap(EditControl& edit);
bool horizontalScrollBarOn(EditControl& edit);
// The stops as asked for (points), and the pixels they came to (0 past the last, or
// where the default grid holds).
const std::vector<int>& tabStops(const EditControl& edit);
int tabStopPixels(const EditControl& edit, int index);

}  // namespace kiv
