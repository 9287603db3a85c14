/*
 * Makes a screen reader speak a short text by showing a label with the notification role just
 * outside the active window. TellReader() installs the accessibility factory, finds or makes the
 * window's label and presents the text; a timer hides the label again.
 */
#include "platform/ReaderNotice.h"

#include "platform/ReaderNoticeLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace kiv {
namespace {

// Long enough for a reader to fetch the text after the notice shows.
constexpr int NoticeShownMs = 5000;

class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(QWidget* label) : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<QLabel*>(widget())->text() : QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* noticeAccessible(const QString& className, QObject* object) {
    // The name must match the label's class with its namespace; it is also what makes the cast to
    // QLabel in text() valid.
    if (className == QLatin1String("kiv::ReaderNoticeLabel") && object && object->isWidgetType())
        return new NoticeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

ReaderNoticeLabel::ReaderNoticeLabel(QWidget* window) : QLabel(window) {
    setTextFormat(Qt::PlainText);
    m_hide.setSingleShot(true);
    m_hide.setInterval(NoticeShownMs);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void ReaderNoticeLabel::present(const QString& notice) {
    // A label still visible from the last notice must go first, or show() would change nothing.
    hide();
    setText(notice);
    adjustSize();
    // A label 240 wide goes to x = -340, so its right edge ends 100 pixels left of the window.
    move(-width() - 100, 0);
    show();
    // Starting again restarts the countdown, so a second notice gets its full time.
    m_hide.start();
}

void InstallReaderNoticeAccessible() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(noticeAccessible);
}

void TellReader(const QString& notice) {
    QWidget* window = QApplication::activeWindow();
    if (!window || notice.isEmpty() || !QAccessible::isActive()) return;
    InstallReaderNoticeAccessible();
    auto* label = window->findChild<ReaderNoticeLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (!label) label = new ReaderNoticeLabel(window);
    label->present(notice);
}

}  // namespace kiv
