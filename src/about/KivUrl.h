#pragma once
// A label that shows a link (mail, web, FTP or file) as blue underlined text under the
// pointing-hand cursor and opens it with the desktop when clicked.
#include "about/Color.h"

#include <QLabel>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace kiv {

// Screen cursor number of the pointing hand.
constexpr int crHand = 5;

class TKivUrl : public QLabel {
    Q_OBJECT
    // What a layout stores: Protocol and ActiveColor only when they differ from their
    // defaults (the reset restores the default), Url always. Setting one has no other
    // effect: the caption stays, a new ActiveColor shows at the next press.
    Q_PROPERTY(TProtocol Protocol MEMBER Protocol WRITE setProtocol RESET resetProtocol)
    Q_PROPERTY(QString Url MEMBER Url WRITE setUrl)
    Q_PROPERTY(int ActiveColor MEMBER ActiveColor WRITE setActiveColor RESET resetActiveColor)
    // The screen cursor number shown over the label (the application's cursor table).
    Q_PROPERTY(int Cursor READ cursorNumber WRITE setCursor)

public:
    enum TProtocol : uint8_t { ptNONE, ptMAIL, ptWWW, ptFTP, ptFILE };
    Q_ENUM(TProtocol)

    static constexpr std::array<std::string_view, 5> ProtocolPrefix{"", "mailto:", "http://", "ftp://", "file:"};
    static constexpr TProtocol DefaultProtocol = ptMAIL;
    static constexpr TColor DefaultActiveColor = clPurple;
    static const QString DefaultAddress;

    using TMouseEvent = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)>;

    explicit TKivUrl(QWidget* parent = nullptr);
    ~TKivUrl() override;

    QString Url;
    TProtocol Protocol = DefaultProtocol;
    TColor ActiveColor = DefaultActiveColor;

    // Events, run when assigned.
    std::function<void()> OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    // Run with the target when the desktop has no program for it; the label itself stays
    // silent, as a link label does.
    std::function<void(const QString& target)> OnOpenFailed;

    // Opens the link; callable from code. Does nothing while the label is disabled.
    virtual void Click();
    // The link Click opens: the protocol's prefix (unless Url already begins with it,
    // compared case-sensitively) followed by Url.
    QString Target() const;

    TColor fontColor() const;
    void setFontColor(TColor color);
    int cursorNumber() const { return m_cursor; }
    using QLabel::setCursor;
    void setCursor(int number);
    // A value outside TProtocol is ignored.
    void setProtocol(TProtocol protocol) {
        if (protocol <= ptFILE) Protocol = protocol;
    }
    void setUrl(const QString& url) { Url = url; }
    void setActiveColor(int color) { ActiveColor = color; }
    void resetProtocol() { Protocol = DefaultProtocol; }
    void resetActiveColor() { ActiveColor = DefaultActiveColor; }

protected:
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TColor SavedColor = 0;
    int m_cursor = 0;
};

}  // namespace kiv
