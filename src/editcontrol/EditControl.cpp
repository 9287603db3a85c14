#include "editcontrol/EditControl.h"

#include "codepage/Cp1250.h"

#include "editcontrol/EditAccessible.h"
#include "editcontrol/ScintillaEdit.h"

#include <QVBoxLayout>

namespace kiv {

namespace {

InsertedRanges::Step insertedStep(DocumentWatch::Step step) {
    switch (step) {
    case DocumentWatch::Step::Edit: return InsertedRanges::Step::Edit;
    case DocumentWatch::Step::Undo: return InsertedRanges::Step::Undo;
    case DocumentWatch::Step::Redo: return InsertedRanges::Step::Redo;
    case DocumentWatch::Step::Unrecorded: break;
    }
    return InsertedRanges::Step::Unrecorded;
}

// The text's accessible face is known before the component is made, so that assistive
// technology never meets the library's own.
ScintillaEdit* makeComponent(QWidget* parent) {
    EditAccessible::installFactory();
    return new ScintillaEdit(parent);
}

}  // namespace

EditControl::EditControl(QWidget* parent) : QWidget(parent), m_sci(makeComponent(this)) {
    setUpComponent();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sci);
    setFocusProxy(m_sci);
    setFocusPolicy(m_sci->focusPolicy());
    m_sci->installEventFilter(this);
    connect(m_sci, &ScintillaEdit::charactersReplaced, this, &EditControl::charactersReplaced);
    m_watch = std::make_unique<DocumentWatch>([this](const DocumentWatch::Change& change) {
        const InsertedRanges::Step step = insertedStep(change.step);
        if (change.kind == DocumentWatch::Kind::Inserted) m_inserted.inserted(change.position, change.length, step);
        if (change.kind == DocumentWatch::Kind::Deleted) m_inserted.deleted(change.position, change.length, step);
    });
    m_watch->watch(documentHandle());
    EditAccessible::announceChanges(this);
    connect(this, &EditControl::documentReplaced, this, [this] {
        m_inserted.reset();
        m_watch->watch(documentHandle());
    });
}

void EditControl::setUpComponent() {
    m_sci->setUtf8(true);
    prepareDocument();
    for (int margin = 0; margin < 5; ++margin) m_sci->setMarginWidth(margin, 0);
    m_sci->SendScintilla(Sci::SCI_SETMARGINLEFT, 0UL, 2L);
    m_sci->SendScintilla(Sci::SCI_SETSCROLLWIDTH, 1L);
    m_sci->SendScintilla(Sci::SCI_SETSCROLLWIDTHTRACKING, 1L);
    m_sci->SendScintilla(Sci::SCI_SETPASTECONVERTENDINGS, 0L);
    m_sci->setIndentationsUseTabs(true);
    m_sci->setAutoIndent(false);
    m_sci->setTabIndents(false);
    m_sci->setBackspaceUnindents(false);
    connect(m_sci, &QsciScintillaBase::SCN_UPDATEUI, this, &EditControl::onUpdateUi);
    releaseUncommonKeys();
}

void EditControl::onUpdateUi(int updated) {
    if (m_firstUpdate) {
        m_firstUpdate = false;
        // The control reports its own creation as a change at its first paint: an empty
        // text that was never edited has neither changed nor moved its selection.
        if (m_sci->SendScintilla(Sci::SCI_GETLENGTH) == 0 && !m_sci->SendScintilla(Sci::SCI_CANUNDO) &&
            m_sci->SendScintilla(Sci::SCI_GETCURRENTPOS) == 0 && m_sci->SendScintilla(Sci::SCI_GETANCHOR) == 0)
            updated &= ~(Sci::SC_UPDATE_CONTENT | Sci::SC_UPDATE_SELECTION);
    }
    // A line may have been laid out (to wrap it, or to place the caret) before it came
    // into view and got its stops.
    if (applyTabStopsToVisibleLines()) relayOut();
    if (updated & Sci::SC_UPDATE_CONTENT) emit contentChanged();
    if (updated & Sci::SC_UPDATE_SELECTION) emit selectionMoved();
}

void* EditControl::documentHandle() const {
    return m_sci->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
}

std::vector<EditControl::Inserted> EditControl::insertedText() const {
    std::vector<Inserted> pieces;
    for (const auto& [start, end] : m_inserted.ranges()) {
        const int32_t from = characterPosition(start);
        const int32_t to = characterPosition(end);
        pieces.push_back({from, cp1250::fromQString(unicodeText(from, to))});
    }
    return pieces;
}

void EditControl::forgetInserted() {
    m_inserted.clear();
}

void EditControl::markAllInserted() {
    m_inserted.all(m_sci->length());
}

bool EditControl::isModified() const {
    return m_markedModified || m_sci->isModified();
}

void EditControl::setModified(bool modified) {
    m_markedModified = modified;
    if (!modified) m_sci->setModified(false);
}

void EditControl::selectAll() { m_sci->selectAll(); }
void EditControl::cut() { m_sci->cut(); }
void EditControl::copy() { m_sci->copy(); }
void EditControl::paste() { m_sci->paste(); }
void EditControl::ensureCursorVisible() { m_sci->ensureCursorVisible(); }

void EditControl::undo() { m_sci->undo(); }
void EditControl::redo() { m_sci->redo(); }
bool EditControl::isUndoAvailable() const { return m_sci->isUndoAvailable(); }
bool EditControl::isRedoAvailable() const { return m_sci->isRedoAvailable(); }

void EditControl::setAccessibleTitle(const QString& title) {
    // On the component only: the focus is there, and a frame of the same name around
    // it would be read twice.
    m_sci->setAccessibleName(title);
}

}  // namespace kiv
