#include "editor/OperationProgress.h"

#include "platform/Application.h"

#include <QCloseEvent>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace kiv {
namespace {

constexpr int kSteps = 1000;

QString cancelText() {
    return QStringLiteral("Cancel");
}

}  // namespace

// A QProgressDialog that can refuse to be cancelled: without its button, Escape would
// hide it (QDialog::reject) and leave the window open to input while events still run.
class OperationProgress::Dialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;
    using QProgressDialog::forceShow;
    bool cancellable = true;

    void reject() override {
        if (cancellable) QProgressDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (cancellable) QProgressDialog::closeEvent(event);
        else event->ignore();
    }
};

OperationProgress::OperationProgress(QWidget* parent, const QString& label, int64_t size, int64_t fromBytes,
                                     int showAfterMs, int parts)
    : m_size(size), m_parts(std::max(parts, 1)), m_showAfterMs(showAfterMs) {
    if (size < fromBytes || size <= 0) return;
    m_window = parent ? parent->window() : nullptr;
    m_windowWasActive = m_window && m_window->isActiveWindow();
    m_dialog = std::make_unique<Dialog>(label, cancelText(), 0, kSteps, parent);
    m_dialog->setWindowTitle(TApplication::instance()->title());
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // Shown by a step (advance) only, never by the dialog's own timer: that would show it
    // while the operation asks a question, over the question, and the window-modal dialog
    // would then block the box the user must answer.
    m_dialog->setValue(0);
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_clock.start();
}

OperationProgress::~OperationProgress() {
    if (!m_dialog || !m_dialog->isVisible()) return;
    m_dialog.reset();
    // The dialog took the activation from the window; without a window manager nothing
    // would give it back, and the keyboard would go nowhere.
    if (m_window && m_windowWasActive) m_window->activateWindow();
}

void OperationProgress::advance(int part, int64_t done) {
    advance(part, done, m_size);
}

void OperationProgress::advance(int part, int64_t done, int64_t total) {
    if (!m_dialog) return;
    const int64_t within = total > 0 ? std::clamp<int64_t>(done, 0, total) * kSteps / total : 0;
    const int64_t step = (static_cast<int64_t>(part) * kSteps + within) / m_parts;
    if (!m_dialog->isVisible() && !m_dialog->wasCanceled() && m_clock.elapsed() >= m_showAfterMs)
        m_dialog->forceShow();
    m_dialog->setValue(static_cast<int>(std::clamp<int64_t>(step, 0, kSteps - 1)));  // a modal dialog runs events here
    if (m_dialog->cancellable && m_dialog->wasCanceled()) throw OperationCancelled{};
}

void OperationProgress::setCancellable(bool cancellable) {
    if (!m_dialog || m_dialog->cancellable == cancellable) return;
    m_dialog->cancellable = cancellable;
    // No button and no Escape shortcut while the step must run to its end.
    m_dialog->setCancelButtonText(cancellable ? cancelText() : QString());
}

}  // namespace kiv
