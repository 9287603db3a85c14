// Keeping a modified text in the working copy while typing pauses, so that a crash or a
// killed session loses at most a few seconds of work: the next Open offers the copy.
#include "editor/Main.h"
#include "document/WorkingCopy.h"
#include "platform/Application.h"
#include "platform/Prompts.h"

#include <QDateTime>
#include <QTimer>

namespace kiv {

void TMainForm::schedulePauseSave() {
    if (!EditWnd->isModified() || !m_workingCopy || FileName.isEmpty()) return;
    if (!m_pauseSaveTimer) {
        m_pauseSaveTimer = new QTimer(this);
        m_pauseSaveTimer->setSingleShot(true);
        connect(m_pauseSaveTimer, &QTimer::timeout, this, &TMainForm::pauseSave);
    }
    m_pauseSaveTimer->start(PauseSaveDelayMs);
}

void TMainForm::pauseSave() {
    if (!EditWnd->isModified() || !m_workingCopy || FileName.isEmpty()) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 due = m_copyWrittenAtMs + PauseSaveIntervalMs;
    if (m_fileBusy || now < due) {
        m_pauseSaveTimer->start(m_fileBusy ? PauseSaveDelayMs : static_cast<int>(due - now));
        return;
    }
    try {
        m_workingCopy->writeCopy([this](ByteSink& sink) { EditWnd->writeText(sink); });
        m_copyWrittenAtMs = now;
        m_pauseSaveFailed = false;
    } catch (const std::exception& e) {
        // Said once: the text is still in the window, and Save will report its own errors.
        if (m_pauseSaveFailed) return;
        m_pauseSaveFailed = true;
        Prompts::current().warning(this, TApplication::instance()->title(),
                                   QStringLiteral("The text could not be kept in the working copy: %1")
                                       .arg(QString::fromStdString(e.what())));
    }
}

}  // namespace kiv
