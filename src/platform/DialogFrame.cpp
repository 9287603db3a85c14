#include "platform/DialogFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

namespace kiv {
namespace {

constexpr Qt::WindowFlags DialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

void UseDialogFrame(QDialog* dialog) {
    dialog->setWindowFlags(DialogFlags | (dialog->windowFlags() & Qt::WindowStaysOnTopHint));
    if (QLayout* layout = dialog->layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
}

void UseDialogFrame(QMessageBox* box) {
    box->setWindowFlags(DialogFlags);
    // Boxes name files, link targets and holders that other people choose: never markup.
    box->setTextFormat(Qt::PlainText);
    // The detail line under the text is a label of its own that this Qt leaves to guess.
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    // The box sizes itself to its layout's minimum: a fixed-width spacer across the grid
    // is the way to widen it.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(CaptionWidth(box), 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
}

int CaptionWidth(const QDialog* dialog) {
    QFont caption = dialog->font();
    caption.setBold(true);
    caption.setPointSizeF(caption.pointSizeF() > 0 ? caption.pointSizeF() * 1.25 : 12);
    const int buttons = 96;  // close button, icon and margins
    return QFontMetrics(caption).horizontalAdvance(dialog->windowTitle()) + buttons;
}

}  // namespace kiv
