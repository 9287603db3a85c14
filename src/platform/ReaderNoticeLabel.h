#pragma once
// The notification that carries a notice to a reader (ReaderNotice.h): a label of its own
// class, so that it reads as a notification on the accessibility bus.
#include <QLabel>
#include <QTimer>

namespace kiv {

class ReaderNoticeLabel : public QLabel {
    Q_OBJECT
public:
    explicit ReaderNoticeLabel(QWidget* window);
    // Shows the notice anew, since a reader speaks a notification as it shows, beside the
    // window's area, and hides it after a while.
    void present(const QString& notice);

private:
    QTimer m_hide;
};

void InstallReaderNoticeAccessible();  // once; later calls do nothing

}  // namespace kiv
