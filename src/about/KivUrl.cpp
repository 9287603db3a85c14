/*
 * Turns a label into a link that mouse, keyboard or code can open. A left press saves the font
 * colour and shows ActiveColor; the release opens the link if it falls inside the label, then puts
 * the saved colour back. Mouse and keyboard both go through Click, which runs OnClick, builds the
 * address and hands it to the desktop. The font colour is kept in the widget's palette, and
 * SavedColor holds it only between press and release.
 */
#include "about/KivUrl.h"

#include "about/HandCursor.h"
#include "about/KivUrlAccessible.h"
#include "platform/Application.h"
#include "platform/Shell.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace kiv {

const QString TKivUrl::DefaultAddress = QStringLiteral("kiv@example.com");

namespace {

// The program's application object; none inside Qt Designer, which has its own.
TApplication* Program() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

}  // namespace

TKivUrl::TKivUrl(QWidget* parent) : QLabel(parent) {
    installKivUrlAccessible();
    // The cursor must be in the application's table before setCursor below looks its number up.
    // When the resource or the application object is missing, the table stays as it is.
    if (auto cursor = LoadHandCursor(); cursor && Program()) Program()->setScreenCursor(crHand, *cursor);
    setCursor(crHand);
    ActiveColor = clPurple;
    Protocol = ptMAIL;
    Url = DefaultAddress;
    setText(Url);
    QFont f = font();
    f.setPointSize(12);
    f.setBold(false);
    f.setItalic(false);
    f.setStrikeOut(false);
    f.setUnderline(true);
    setFont(f);
    setFontColor(clBlue);
    // Tab reaches the link, a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

TKivUrl::~TKivUrl() = default;

QString TKivUrl::Target() const {
    QString prefix = QString::fromLatin1(ProtocolPrefix.at(Protocol));
    if (Url.startsWith(prefix, Qt::CaseSensitive)) prefix.clear();
    return prefix + Url;
}

void TKivUrl::Click() {
    if (!isEnabled()) return;
    if (OnClick) OnClick();
    // Built after OnClick has run, so a handler that changes Url or Protocol decides what opens.
    const QString target = Target();
    if (!Shell::current().open(target) && OnOpenFailed) OnOpenFailed(target);
}

TColor TKivUrl::fontColor() const {
    return FromQColor(palette().color(QPalette::WindowText));
}

void TKivUrl::setFontColor(TColor color) {
    QPalette p = palette();
    // Setting all three groups keeps the colour the same when the window loses activation or the
    // label is disabled; fontColor reads back the current group only.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, ToQColor(color));
    setPalette(p);
}

void TKivUrl::setCursor(int number) {
    // The number is kept even without the program's application object, so cursorNumber still
    // reports it in Qt Designer.
    m_cursor = number;
    if (TApplication* app = Program()) QLabel::setCursor(app->screenCursor(number));
}

void TKivUrl::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position) {
    if (!isEnabled() || button != Qt::LeftButton) return;
    // Must be read before ActiveColor goes in, or MouseUp would restore the pressed colour.
    SavedColor = fontColor();
    setFontColor(ActiveColor);
    if (OnMouseDown) OnMouseDown(button, shift, position);
}

void TKivUrl::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position) {
    if (!isEnabled() || button != Qt::LeftButton) return;
    setFontColor(SavedColor);
    if (OnMouseUp) OnMouseUp(button, shift, position);
}

void TKivUrl::mousePressEvent(QMouseEvent* event) {
    MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    event->accept();
}

void TKivUrl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    event->accept();
    // The link opens while the label still shows the pressed colour. A click that
    // fails still gives the normal colour back before its error is shown.
    if (event->button() == Qt::LeftButton && rect().contains(position)) {
        try {
            Click();
        } catch (...) {
            MouseUp(event->button(), event->modifiers(), position);
            throw;
        }
    }
    MouseUp(event->button(), event->modifiers(), position);
}

void TKivUrl::keyPressEvent(QKeyEvent* event) {
    // Enter or Space on the focused link opens it as a click does.
    const bool opens = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    // The keypad's Enter carries KeypadModifier, so that modifier is let through; combinations
    // such as Ctrl+Enter go on to QLabel.
    if (opens && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        Click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TKivUrl::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

}  // namespace kiv
