/*
 * Turns a Scintilla document's modification notices into the Change records passed to a listener.
 * DocumentWatch owns one Watcher, which is registered with at most one document at a time and
 * calls the listener from inside the document's own notification. Registration and removal have to
 * stay paired, because the document and the watcher hold plain pointers to each other and either
 * may go first.
 */
#include "DocumentWatch.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <forward_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform.h"

#include "ILoader.h"
#include "ILexer.h"
#include "Scintilla.h"

#include "CharacterSet.h"
#include "CharacterCategory.h"
#include "Position.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "RunStyles.h"
#include "CellBuffer.h"
#include "PerLine.h"
#include "CharClassify.h"
#include "Decoration.h"
#include "CaseFolder.h"
#include "Document.h"

namespace kiv {

class DocumentWatch::Watcher : public Scintilla::DocWatcher {
public:
    explicit Watcher(Listener listener) : m_listener(std::move(listener)) {}
    // Without this the document would go on notifying a destroyed watcher.
    ~Watcher() override { forget(); }

    void watch(Scintilla::Document* document) {
        // The old registration goes first, so changes in the previous document no longer reach the
        // listener. A null document just ends the watch.
        forget();
        m_document = document;
        if (m_document) m_document->AddWatcher(this, nullptr);
    }

    void NotifyModified(Scintilla::Document* document, Scintilla::DocModification mh, void*) override {
        // Undo and redo are tested first because the document may be collecting history while they
        // run; they would otherwise pass for new edits.
        const Step step = (mh.modificationType & SC_PERFORMED_UNDO)   ? Step::Undo
                          : (mh.modificationType & SC_PERFORMED_REDO) ? Step::Redo
                          : document->IsCollectingUndo()              ? Step::Edit
                                                                      : Step::Unrecorded;
        const long position = static_cast<long>(mh.position);
        const long length = static_cast<long>(mh.length);
        // Notices with none of these three flags, such as style changes, are dropped. The text
        // pointer is handed on uncopied, so a listener that needs the text later must copy it
        // during the call.
        if (mh.modificationType & SC_MOD_INSERTTEXT)
            m_listener({Kind::Inserted, position, length, mh.text, step});
        else if (mh.modificationType & SC_MOD_BEFOREDELETE)
            m_listener({Kind::AboutToDelete, position, length, nullptr, step});
        else if (mh.modificationType & SC_MOD_DELETETEXT)
            m_listener({Kind::Deleted, position, length, mh.text, step});
    }
    // Sent while the document is being destroyed. Clearing the pointer keeps forget() from calling
    // RemoveWatcher on a dead object.
    void NotifyDeleted(Scintilla::Document* document, void*) override {
        if (document == m_document) m_document = nullptr;
    }
    void NotifyModifyAttempt(Scintilla::Document*, void*) override {}
    void NotifySavePoint(Scintilla::Document*, void*, bool) override {}
    void NotifyStyleNeeded(Scintilla::Document*, void*, Sci::Position) override {}
    void NotifyLexerChanged(Scintilla::Document*, void*) override {}
    void NotifyErrorOccurred(Scintilla::Document*, void*, int) override {}

private:
    void forget() {
        if (m_document) m_document->RemoveWatcher(this, nullptr);
        m_document = nullptr;
    }

    // Called without a check, so an empty function would throw std::bad_function_call at the first
    // change.
    Listener m_listener;
    Scintilla::Document* m_document = nullptr;
};

DocumentWatch::DocumentWatch(Listener listener) : m_watcher(std::make_unique<Watcher>(std::move(listener))) {}

// Defined here because unique_ptr needs the complete Watcher type to delete it, and the header
// only declares it.
DocumentWatch::~DocumentWatch() = default;

void DocumentWatch::watch(void* document) {
    m_watcher->watch(static_cast<Scintilla::Document*>(document));
}

}  // namespace kiv
