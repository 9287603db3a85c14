#pragma once
// The open text's life on disk: the file it came from (held as its folder was at Open), its
// working copy, the pause save that keeps typing safe, Save, Save as and No. Widget-free:
// the window hands it the text, shows what it reports and answers its questions.
#include "document/WorkingCopy.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kiv {

class Document {
public:
    // What only a person can decide.
    class Questions {
    public:
        virtual ~Questions() = default;
        // Open found unsaved work beside the file.
        virtual LeftoverChoice recover(const Leftover& leftover, const std::string& source) = 0;
        // Save as found unsaved work beside its target: Discard overwrites it.
        virtual LeftoverChoice overwriteLeftover(const Leftover& leftover, const std::string& source) = 0;
        // Save (or Save as, into source) found the file no longer what was opened.
        virtual bool replaceSource(const SourceState& state, const std::string& source) = 0;
        // The text was saved into its folder as it was opened, which was renamed or replaced
        // since: opened is the path it had, now where that folder is now.
        virtual void folderMoved(const std::string& opened, const std::string& now) = 0;
        // The file opened has other names elsewhere (hard links): saving changes it there too.
        virtual void otherNames(const std::string& source) = 0;
        // Save as found a file at its target (held as it will be written).
        virtual bool replaceTarget(const TargetFound& found, const std::string& target) = 0;
    };

    explicit Document(Questions& questions) : m_questions(questions) {}

    bool hasFile() const { return m_copy != nullptr; }
    WorkingCopy::Start start() const { return m_copy->start(); }

    // Opens source (see WorkingCopy::open); restarted hears that the text starts again after
    // a question. False when the user cancelled: then the document is as it was.
    bool open(const std::string& source, const SeenBytes& seen, const SeenBytes& text,
              const std::function<void()>& restarted);
    // Tells other desktops that this window still edits its file.
    void keepLockFresh() {
        if (m_copy) m_copy->keepLockFresh();
    }
    // Lets the file go (its lock with it); a copy of unsaved text stays for the next Open.
    void forget() { m_copy.reset(); }
    // Lets the file go when it is source, so that reopening it is no conflict with ourselves.
    void forgetIf(const std::string& source);

    // Writes the text into the source through the working copy. A document whose file
    // could not be reopened takes source's name again first. True when the source holds
    // the text.
    bool save(const std::string& source, const WriteText& text, const std::function<void()>& sourceWritten,
              const std::function<bool()>& proceed, const SaveProgress& progress);
    // Makes target the document's file and writes the text into it; on a cancel or a
    // failure before the target was written the document keeps its file.
    bool saveAs(const std::string& target, const WriteText& text, const std::function<void()>& sourceWritten,
                const std::function<bool()>& proceed, const SaveProgress& progress);
    // No at a save question: the working copy goes back to the file's text (or goes, when
    // the file is no longer what was opened). A failure keeps the text in the copy.
    void discard();

    // The pause save: keeps text in the working copy at most every intervalMs.
    enum class Kept { Written, NotDue, Failed, FailedAgain };
    struct PauseSave {
        Kept kept;
        int64_t retryInMs = 0;  // for NotDue
        std::string error;      // for Failed: said once, until a pause save works again
    };
    PauseSave pauseSave(int64_t nowMs, int64_t intervalMs, const WriteText& text);

private:
    bool saveThrough(WorkingCopy& copy, const WriteText& text, const std::function<void()>& sourceWritten,
                     const std::function<bool()>& proceed, const SaveProgress& progress);

    Questions& m_questions;
    std::unique_ptr<WorkingCopy> m_copy;
    int64_t m_copyWrittenAtMs = 0;
    bool m_pauseSaveFailed = false;
};

}  // namespace kiv
