#pragma once
// The working copy beside a file on the server: loading converts the source (ISO 8859-2)
// into "<source>~" (Windows-1250) and the editor shows that copy; Save writes the text into
// the copy, converts the copy into the source and removes the copy.
//
// The folder is shared with other people, so nothing found at the copy's name is trusted:
// a link, anything but a plain file, a file with a second name or another owner is refused
// and never written through; the copy is made as a new file (never opened by name for
// writing) with no more rights than the source, and replaced in one rename. While a
// WorkingCopy lives it holds an advisory lock on its copy, so a second window on the same
// source is told who edits it; the system drops the lock when the process ends.
// A copy left over from an earlier session is not destroyed without asking. Widget-free.
#include "codepage/CodePage.h"
#include "files/Files.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kiv {

enum class LeftoverChoice { Recover, Discard, Cancel };

// A copy found beside the source whose text is not the source's: unsaved work.
struct Leftover {
    std::string copyPath;
    int64_t modifiedNs = 0;
};

using AskLeftover = std::function<LeftoverChoice(const Leftover&)>;
using WriteText = std::function<void(ByteSink&)>;
// The two passes of a save: the text into the working copy, then the copy into the source.
enum class SavePass { Copy, Source };
// How far a save has come: done counts the bytes of the pass so far. Where stoppable is
// true the callback may throw to end the save there: the source is then as it was and the
// copy whole (its earlier text during the Copy pass, the new text during the Source pass).
// Where it is false the pass rewrites a file in place and runs to its end; the callback
// must not throw then.
using SaveProgress = std::function<void(SavePass pass, int64_t done, bool stoppable)>;

class WorkingCopy {
public:
    enum class Start { Converted, Reused, Recovered };

    // Opens source for editing: converts it into a new copy, or reuses a copy of ours that
    // holds its conversion already, or asks about one that holds other text (Recover keeps
    // that text, Discard converts the source over it). nullptr when the answer is Cancel:
    // then nothing was written. Throws EFileRefused or EInOutError; then nothing was written.
    // seen, when given, sees the source's bytes as they are read; after ask answers Discard
    // they are read once more from the start. text, when given, hears the copy's text piece
    // by piece as it is made or found; after any answer of ask it starts again from the start.
    static std::unique_ptr<WorkingCopy> open(const std::string& source, const AskLeftover& ask,
                                             const SeenBytes& seen = {}, const SeenBytes& text = {});
    // Makes source (which need not exist) the target of Save as. A copy already at its
    // working copy's name is kept as open() keeps one; Recover is taken as Cancel.
    static std::unique_ptr<WorkingCopy> claim(const std::string& source, const AskLeftover& ask);
    ~WorkingCopy();
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    const std::string& source() const { return m_source; }
    const std::string& copyPath() const { return m_copy; }
    Start start() const { return m_start; }
    // The text to edit (the copy); only while the copy is held, that is right after open().
    FileReader readCopy() const;

    // True when the source is no longer what the load or the last save left (written,
    // replaced); false when it is gone, as nothing of it can be lost then.
    bool sourceChanged() const;
    // Writes text into the copy only (the pause save while typing); progress hears the Copy pass.
    void writeCopy(const WriteText& text, const SaveProgress& progress = {});
    // Writes text into the copy; then, unless proceed says no, converts the copy into the
    // source, calls sourceWritten and removes the copy. A failure, a no or a stop before
    // sourceWritten leaves the source as it was and the copy whole.
    void save(const WriteText& text, const std::function<void()>& sourceWritten,
              const std::function<bool()>& proceed = {}, const SaveProgress& progress = {});
    // Removes the copy again when open() or claim() made it new (a load or Save as the user
    // cancelled).
    void withdraw();
    // Puts the copy back to the conversion of the source, when it holds text the user
    // chose not to save, so the next open asks nothing.
    void discard();

private:
    explicit WorkingCopy(const std::string& source);
    // The copy gets no more rights than the source: its permission bits and group.
    void takeRightsOf(const std::string& source);
    void convertSource(FileReader& source, const SeenBytes& seen = {}, const SeenBytes& text = {});
    void readCopyInto(const SeenBytes& text) const;
    void publish(const std::string& temp, int fd);
    void removeCopy();
    void rewriteHeldCopy(const WriteText& text, const SaveProgress& progress);
    int createTemp(std::string& temp) const;

    std::string m_source;
    std::string m_copy;
    std::string m_folder;
    int m_copyFd = -1;  // the copy we made or took over, locked; -1 when there is none
    bool m_copyHoldsText = false;  // the copy holds the user's text, not the conversion
    unsigned m_copyMode = 0600;
    int64_t m_sourceGroup = -1;
    FileIdentity m_sourceIdentity;
    Start m_start = Start::Converted;
    bool m_madeNew = false;  // open() or claim() found no copy: this one is ours alone
};

}  // namespace kiv
