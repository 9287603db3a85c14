#pragma once
// The progress of a long operation (a load, a save, a search, Replace all) with a Cancel.
// Shown only for big operations and only once the operation has run for a moment; while it
// shows it is window-modal, so the window repaints and answers Cancel and nothing else.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class QWidget;

namespace kiv {

// Thrown from a progress step when the user pressed Cancel; the operation ends where it stands.
struct OperationCancelled {};

class OperationProgress {
public:
    // label, such as "Opening NAME…", is shown as it is. No dialog at all for an operation
    // over fewer than fromBytes bytes (size); the dialog shows once the operation has run
    // for showAfterMs. The bar has `parts` equal parts, one for each pass over the bytes.
    OperationProgress(QWidget* parent, const QString& label, int64_t size, int64_t fromBytes, int showAfterMs,
                      int parts = 1);
    ~OperationProgress();
    OperationProgress(const OperationProgress&) = delete;
    OperationProgress& operator=(const OperationProgress&) = delete;

    // done of total bytes (size when not given) in the given part (0-based). Throws
    // OperationCancelled when Cancel was pressed and the operation may stop.
    void advance(int part, int64_t done);
    void advance(int part, int64_t done, int64_t total);
    // False while a step runs that must not stop halfway (a file rewritten in place): Cancel
    // is then not offered, and Escape or closing the dialog does nothing.
    void setCancellable(bool cancellable);

private:
    class Dialog;
    std::unique_ptr<Dialog> m_dialog;
    int64_t m_size;
    int m_parts;
    int m_showAfterMs;
    QElapsedTimer m_clock;  // from the operation's start
    QPointer<QWidget> m_window;
    bool m_windowWasActive = false;
};

}  // namespace kiv
