/*
 * Turns the bytes done in either half of a load into steps of one modal progress bar, and a
 * pressed Cancel into a thrown LoadCancelled.
 */
#include "editor/LoadProgress.h"

#include <algorithm>

namespace kiv {
namespace {

constexpr int kSteps = 1000;

}  // namespace

LoadProgress::LoadProgress(QWidget* parent, const QString& name, int64_t fileSize, int64_t fromBytes,
                           int showAfterMs)
    : m_size(fileSize) {
    // Without a dialog advance returns at once, so a size of zero never reaches its division.
    if (fileSize < fromBytes || fileSize <= 0) return;
    m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("Opening %1…").arg(name), QStringLiteral("Cancel"),
                                                 0, kSteps, parent);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(showAfterMs);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

LoadProgress::~LoadProgress() = default;

void LoadProgress::advance(int half, int64_t bytesDone) {
    if (!m_dialog) return;
    // With a size of 200, 100 bytes into half 1 give (200 + 100) * 1000 / 400 = step 750.
    const int64_t step = (static_cast<int64_t>(half) * m_size + bytesDone) * kSteps / (2 * m_size);
    m_dialog->setValue(static_cast<int>(std::min<int64_t>(step, kSteps - 1)));  // a modal dialog runs events here
    if (m_dialog->wasCanceled()) throw LoadCancelled{};
}

}  // namespace kiv
