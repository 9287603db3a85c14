#pragma once
// A push button with a glyph at its left edge and its caption centred in the rest, that
// can end its dialog's modal run with a result of its own.
#include <QPushButton>

namespace kiv {

class TBitBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TKind Kind READ kind WRITE setKind)
    // The result the button's dialog ends with when it is pressed; 0 leaves the dialog open.
    Q_PROPERTY(int ModalResult MEMBER ModalResult)

public:
    // bkOK: caption "OK", the style's OK glyph, the default button, result OK (1).
    enum TKind { bkCustom, bkOK };
    Q_ENUM(TKind)

    explicit TBitBtn(QWidget* parent = nullptr);

    int ModalResult = 0;
    TKind kind() const { return m_kind; }
    void setKind(TKind kind);

    static constexpr int GlyphMargin = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Click();
    TKind m_kind = bkCustom;
};

}  // namespace kiv
