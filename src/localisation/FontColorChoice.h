#pragma once
// A colour for the font dialog: the text's font settings include one (beside strike-out
// and underline), which Qt's own font dialog does not offer.
#include <QColor>

class QComboBox;
class QFontDialog;
class QWidget;

namespace kiv {

class FontColorChoice {
public:
    // Adds a box of the sixteen basic colours to the dialog's effects.
    explicit FontColorChoice(QFontDialog* dialog);

    QColor color() const;
    // A colour that is not among the sixteen is added to the list.
    void setColor(const QColor& color);
    QComboBox* box() const { return m_box; }

    // Gives widget's text the colour in every state (a disabled edit shows it too).
    static void applyTo(QWidget* widget, const QColor& color);

private:
    QComboBox* m_box = nullptr;
};

}  // namespace kiv
