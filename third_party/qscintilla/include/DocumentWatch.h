#pragma once
// Hears every insertion and deletion in an edit control's document, whatever the
// control's own notification mask: the control runs with a mask of zero (the
// packaged notification path counts characters from the start of the text on every
// edit), so the accessible text learns of changes here instead.
#include <functional>
#include <memory>

namespace kiv {

class DocumentWatch {
public:
    enum class Kind { Inserted, AboutToDelete, Deleted };
    // An edit the undo history keeps, its undo or redo, or a change made while the
    // document keeps no undo history (a load).
    enum class Step { Edit, Undo, Redo, Unrecorded };
    struct Change {
        Kind kind;
        long position;       // UTF-8 byte position in the document
        long length;         // bytes
        const char* utf8;    // the text inserted or deleted; null before a deletion
        Step step;
    };
    using Listener = std::function<void(const Change&)>;

    explicit DocumentWatch(Listener listener);
    ~DocumentWatch();
    DocumentWatch(const DocumentWatch&) = delete;
    DocumentWatch& operator=(const DocumentWatch&) = delete;

    // The document is the control's SCI_GETDOCPOINTER value; watching it ends the watch of
    // the previous one (a document that was destroyed meanwhile is simply forgotten).
    void watch(void* document);

private:
    class Watcher;
    std::unique_ptr<Watcher> m_watcher;
};

}  // namespace kiv
