/*
 * Ties a document to its working copy and puts the questions that arise to the user. m_copy is the
 * shared state: open and saveAs replace it only when the new copy is ready, so a refusal leaves
 * the former one in place. Both kinds of save end in saveThrough. Exceptions pass to the caller,
 * except that discard and pauseSave catch the standard ones.
 */
#include "document/Document.h"

#include <exception>

namespace kiv {

bool Document::open(const std::string& source, const SeenBytes& seen, const SeenBytes& text,
                    const std::function<void()>& restarted) {
    std::unique_ptr<WorkingCopy> copy = WorkingCopy::open(
        source,
        [&](const Leftover& leftover) {
            const LeftoverChoice choice = m_questions.recover(leftover, source);
            // Called after the answer but before the opening goes on with it.
            if (restarted) restarted();
            return choice;
        },
        seen, text);
    if (!copy) return false;
    if (copy->hasOtherNames()) m_questions.otherNames(source);
    m_copy = std::move(copy);
    // Counts as a write at time 0: the first pause save is due once nowMs reaches intervalMs.
    m_copyWrittenAtMs = 0;
    m_pauseSaveFailed = false;
    return true;
}

void Document::forgetIf(const std::string& source) {
    if (m_copy && m_copy->source() == source) m_copy.reset();
}

bool Document::saveThrough(WorkingCopy& copy, const WriteText& text, const std::function<void()>& sourceWritten,
                           const std::function<bool()>& proceed, const SaveProgress& progress) {
    const bool saved = copy.save(text, sourceWritten, proceed, progress, [this, &copy](const SourceState& state) {
        return m_questions.replaceSource(state, copy.source());
    });
    if (saved)
        if (const auto moved = copy.folderMoved()) m_questions.folderMoved(moved->first, moved->second);
    return saved;
}

bool Document::save(const std::string& source, const WriteText& text, const std::function<void()>& sourceWritten,
                    const std::function<bool()>& proceed, const SaveProgress& progress) {
    // The claimed copy stays in m_copy even if the save then fails, so the next save uses it again
    // without a new claim.
    if (!m_copy) {
        m_copy = WorkingCopy::claim(
            source, [&](const Leftover& leftover) { return m_questions.overwriteLeftover(leftover, source); });
        if (!m_copy) return false;
    }
    return saveThrough(*m_copy, text, sourceWritten, proceed, progress);
}

bool Document::saveAs(const std::string& target, const WriteText& text, const std::function<void()>& sourceWritten,
                      const std::function<bool()>& proceed, const SaveProgress& progress) {
    const auto confirm = [&](const TargetFound& found) { return m_questions.replaceTarget(found, target); };
    // The window's own file: saved through its own working copy, which a second claim
    // would find locked by this very window.
    if (m_copy && m_copy->isSourceAt(target)) {
        // No claim runs on this path to describe the target, so the question gets an empty
        // TargetFound.
        if (!confirm(TargetFound{})) return false;
        return saveThrough(*m_copy, text, sourceWritten, proceed, progress);
    }
    std::unique_ptr<WorkingCopy> copy = WorkingCopy::claim(
        target, [&](const Leftover& leftover) { return m_questions.overwriteLeftover(leftover, target); }, confirm);
    if (!copy) return false;
    bool written = false;
    try {
        const bool saved = saveThrough(
            *copy, text,
            [&] {
                // Set before the caller's function runs: if that throws, the handler below already
                // knows the target was written and keeps the copy.
                written = true;
                if (sourceWritten) sourceWritten();
            },
            proceed, progress);
        if (!saved) {
            copy->withdraw();  // a copy made for this Save as goes again
            return false;
        }
    } catch (...) {
        // A cancel or a failure before the target was written leaves nothing at its name.
        if (written) m_copy = std::move(copy);
        else copy->withdraw();
        throw;
    }
    m_copy = std::move(copy);
    return true;
}

void Document::discard() {
    if (!m_copy) return;
    try {
        m_copy->discard();
    } catch (const std::exception&) {
        // The copy keeps the text; the next Open offers it again, which loses nothing.
    }
}

// Needs an open copy once a write is due, as m_copy is used unchecked.
Document::PauseSave Document::pauseSave(int64_t nowMs, int64_t intervalMs, const WriteText& text) {
    // Written at 10000 with an interval of 3000, a call at 12000 gives NotDue and 1000 still to
    // wait.
    const int64_t due = m_copyWrittenAtMs + intervalMs;
    if (nowMs < due) return {Kept::NotDue, due - nowMs, {}};
    try {
        m_copy->writeCopy(text);
        m_copyWrittenAtMs = nowMs;
        m_pauseSaveFailed = false;
        return {Kept::Written, 0, {}};
    } catch (const std::exception& e) {
        // Tells a first failure from a repeated one. The time of the last write stays as it was,
        // so the next call tries again at once, and a success clears the flag.
        const bool again = m_pauseSaveFailed;
        m_pauseSaveFailed = true;
        return {again ? Kept::FailedAgain : Kept::Failed, 0, e.what()};
    }
}

}  // namespace kiv
