// Keeping a modified text in the working copy while typing pauses, so that a crash or a
// killed session loses at most a few seconds of work: the next Open offers the copy.
#include "editor/Main.h"
#include "platform/Application.h"
#include "platform/Prompts.h"

#include <QDateTime>
#include <QTimer>

namespace kiv {

void TMainForm::schedulePauseSave() {
    if (!EditWnd->isModified() || !m_document.hasFile() || FileName.isEmpty()) return;
    if (!m_pauseSaveTimer) {
        m_pauseSaveTimer = new QTimer(this);
        m_pauseSaveTimer->setSingleShot(true);
        connect(m_pauseSaveTimer, &QTimer::timeout, this, &TMainForm::pauseSave);
    }
    m_pauseSaveTimer->start(PauseSaveDelayMs);
}

void TMainForm::pauseSave() {
    if (!EditWnd->isModified() || !m_document.hasFile() || FileName.isEmpty()) return;
    if (m_fileBusy) {  // a load, save or search runs: after it
        m_pauseSaveTimer->start(PauseSaveDelayMs);
        return;
    }
    const Document::PauseSave result = m_document.pauseSave(
        QDateTime::currentMSecsSinceEpoch(), PauseSaveIntervalMs, [this](ByteSink& sink) { EditWnd->writeText(sink); });
    if (result.kept == Document::Kept::NotDue) m_pauseSaveTimer->start(static_cast<int>(result.retryInMs));
    if (result.kept == Document::Kept::Written) m_saveFailureTold = false;
    // Said once: the text is still in the window, and Save will report its own errors. After
    // a failed Save its box has told already: one failure, one box.
    if (result.kept != Document::Kept::Failed || m_saveFailureTold) return;
    Prompts::current().warning(this, TApplication::instance()->title(),
                               QStringLiteral("The text could not be kept in the working copy: %1")
                                   .arg(QString::fromStdString(result.error)));
}

}  // namespace kiv
