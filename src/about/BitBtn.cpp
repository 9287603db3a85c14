/*
 * Draws a push button in steps (bevel, glyph, caption, focus frame) and ends the surrounding
 * dialog with ModalResult on a click.
 */
#include "about/BitBtn.h"

#include "platform/Prompts.h"

#include <QDialog>
#include <QPainter>
#include <QStyleOptionButton>

namespace kiv {

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, &TBitBtn::Click);
}

void TBitBtn::setKind(TKind kind) {
    m_kind = kind;
    // Going back to bkCustom keeps the caption, icon, default flag and result already set.
    if (kind != bkOK) return;
    setText(QStringLiteral("OK"));
    setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this));
    setDefault(true);
    ModalResult = mrOk;
}

void TBitBtn::Click() {
    if (ModalResult == 0) return;
    // window() is the top-level widget, so the button may sit inside nested panels; in a window
    // that is no QDialog the click does nothing here.
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(ModalResult);
}

void TBitBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    QRect textArea = rect();
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRect glyph(QPoint(GlyphMargin, (height() - size.height()) / 2), size);
        icon().paint(&painter, glyph, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // right() is the glyph's last column: a 16 pixel wide icon covers columns 2 to 17, so the
        // caption area starts at 18.
        textArea.setLeft(glyph.right() + 1);
    }
    style()->drawItemText(&painter, textArea, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text(),
                          QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

}  // namespace kiv
