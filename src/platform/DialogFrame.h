#pragma once
// Small dialogs and message boxes get the platform's dialog frame: a caption with a close
// button (no minimise or maximise, and so none in the window menu either) and a fixed
// size, wide enough to show the whole caption.
class QDialog;
class QMessageBox;

namespace kiv {

// For a dialog laid out by a layout: fixed at the size the layout asks for.
void UseDialogFrame(QDialog* dialog);
// For a message box, which fixes its own size: also made wide enough for its caption.
void UseDialogFrame(QMessageBox* box);

// The width a window needs to show title in full on its caption bar (the caption's
// font is the window manager's, so this allows for a bold, somewhat larger one and
// the caption bar's buttons).
int CaptionWidth(const QDialog* dialog);

}  // namespace kiv
