#pragma once
// The working copy beside a file on the server: loading converts the source (ISO 8859-2)
// into "<source>~" (Windows-1250) and the editor shows that copy; Save writes the text into
// the copy, converts the copy into the source and removes the copy.
//
// The folder is shared with other people, who may act at any moment, also in the middle of
// our own steps. So the path is looked up once, at open(): the folder, the source and the
// copy are held by descriptor from then on, and every later step (the pause save, Save, a
// discard, removing the copy) works in the folder as it was opened and checks what stands
// at a name by descriptor before it replaces or removes it. Nothing found at the copy's
// name is trusted: a link, anything but a plain file, a file with a second name, another
// owner, or a file without our mark for this source is refused and never written through.
// Every new file is made 0600 and given the source's group, bits and ACL before its first
// byte. While a WorkingCopy lives it holds an advisory lock on its copy, so a second window
// on the same source is told who edits it; the system drops the lock when the process ends.
// A copy left over from an earlier session is not destroyed without asking. Widget-free.
#include "codepage/CodePage.h"
#include "document/CopyMark.h"
#include "files/ContentHash.h"
#include "files/FileRights.h"
#include "files/Files.h"
#include "files/LockFile.h"
#include "files/Place.h"
#include "files/UniqueFd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kiv {

// NewCopy: only for a copy another user's program holds locked (Leftover::lockedBy).
enum class LeftoverChoice { Recover, Discard, Cancel, NewCopy };

// A copy found beside the source whose text is not the source's: unsaved work.
struct Leftover {
    // Why the copy may not be the unsaved work of this file: then Recover is not the
    // default, and the question shows what it holds, so that a person can tell.
    enum class Doubt {
        None,
        NoMark,          // nothing records that this editor made it for this file
        OthersMayWrite,  // people other than the user may write into it
        ChangedSince,    // its bytes are not those this editor last wrote into it
        SourceChanged,   // the file changed since the copy was last written
    };
    std::string copyPath;
    int64_t modifiedNs = 0;
    Doubt doubt = Doubt::None;
    int64_t size = 0;
    std::string owner;
    std::string firstLine;  // Windows-1250: its first lines, at most 240 bytes
    // The editor that left it, when its lock file was still there (it ended, or was not
    // heard of for long): "<user> on <host> (process N) since <time>".
    std::string leftBy;
    // Set when a program of another user holds the copy locked ("<user> (process N)", or
    // "another program of another user"): the question is then whether to open a new working
    // copy, the locked one being renamed to setAsideAs (NewCopy) or not (Cancel).
    std::string lockedBy;
    std::string setAsideAs;
};

// What stands at the source's name now, against what the load or the last save left there.
struct SourceState {
    // GainedNames: the same file, which has another name now that it had not at the open
    // (a hard link): Save rewrites it in place, and so changes it there too.
    enum Change { Same, Written, ReplacedByFile, ReplacedByLink, Deleted, GainedNames };
    Change change = Same;
    std::string linkTarget;  // for ReplacedByLink
    bool operator==(const SourceState&) const = default;
};
// Asked before the source is replaced although it is no longer what it was; true: go on.
using ConfirmReplace = std::function<bool(const SourceState&)>;

using AskLeftover = std::function<LeftoverChoice(const Leftover&)>;

// What Save as found at its target, as it now holds it: asked about before anything is
// written, so that the answer is about the file that will be written.
struct TargetFound {
    std::string linkTarget;  // the link that stood at the name and was followed, or empty
};
using ConfirmTarget = std::function<bool(const TargetFound&)>;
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
    // A source reached through a (trusted) link keeps its copy beside the file it points to.
    // seen, when given, sees the source's bytes as they are read; after ask answers Discard
    // they are read once more from the start. text, when given, hears the copy's text piece
    // by piece as it is made or found; after any answer of ask it starts again from the start.
    static std::unique_ptr<WorkingCopy> open(const std::string& source, const AskLeftover& ask,
                                             const SeenBytes& seen = {}, const SeenBytes& text = {});
    // Makes source (which need not exist) the target of Save as. The name is resolved once
    // and what stands there held; when a file stands there, confirm is asked about it (no:
    // nullptr). A copy already at its working copy's name is kept as open() keeps one;
    // Recover is taken as Cancel.
    static std::unique_ptr<WorkingCopy> claim(const std::string& source, const AskLeftover& ask,
                                              const ConfirmTarget& confirm = {});
    // Where the folder as opened is now, when its path no longer leads to it (renamed, or
    // replaced by another folder): {the path as opened, where it is now}.
    std::optional<std::pair<std::string, std::string>> folderMoved() const;
    // Whether the source has other names (hard links) elsewhere: Save then rewrites it in
    // place, which changes it under those names too.
    bool hasOtherNames() const { return m_namesAtOpen > 1; }
    // Whether path names this copy's source in the folder as it was opened.
    bool isSourceAt(const std::string& path) const;
    ~WorkingCopy();
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    // The source as the user named it, and the copy where it is.
    const std::string& source() const { return m_source; }
    const std::string& copyPath() const { return m_copyPlace.shown(); }
    Start start() const { return m_start; }
    // The text to edit (the copy); only while the copy is held, that is right after open().
    FileReader readCopy() const;

    // What stands at the source's name in the folder as opened, by descriptor.
    SourceState sourceState() const;
    // Writes text into the copy only (the pause save while typing); progress hears the Copy
    // pass. The copy is always a new file put in place by rename: a failure (a full disk)
    // leaves the copy as it was.
    void writeCopy(const WriteText& text, const SaveProgress& progress = {});
    // Writes text into the copy; then, unless proceed says no, converts the copy into the
    // source, calls sourceWritten and removes the copy. When the source is no longer what
    // was opened (written, replaced, a link put at its name, deleted) confirm is asked,
    // before the conversion and again right before the rename when it changed meanwhile;
    // a yes puts a regular file at the name, never writing through a link. True when the
    // source was written. A failure, a no or a stop before sourceWritten leaves the source
    // as it was and the copy whole.
    bool save(const WriteText& text, const std::function<void()>& sourceWritten,
              const std::function<bool()>& proceed = {}, const SaveProgress& progress = {},
              const ConfirmReplace& confirm = {});
    // Tells other desktops that this window still edits the file (its lock file).
    void keepLockFresh() { m_lockFile.refresh(); }
    // Removes the copy again when open() or claim() made it new (a load or Save as the user
    // cancelled).
    void withdraw();
    // Puts the copy back to the conversion of the source (read through the descriptor held
    // since the open), when it holds text the user chose not to save, so the next open asks
    // nothing. When the source is no longer what was opened (replaced, deleted) the copy is
    // left holding the text and the source alone: the next Open offers the text back.
    void discard();

private:
    WorkingCopy(const std::string& source, Place place);
    static std::unique_ptr<WorkingCopy> prepare(const std::string& source);
    void holdSource(OpenFor mode);
    // The copy found at the copy's name, or none; refuses one that is not ours for this source.
    // Whether a copy stands at the copy's name (taken and locked); nullopt when the user
    // cancelled at the question about a copy another user's program holds.
    std::optional<bool> findCopy(Leftover::Doubt* doubt, const AskLeftover& ask);
    Leftover leftover(Leftover::Doubt doubt) const;
    // The doubt that what the copy holds and the source now is raises against its mark.
    Leftover::Doubt doubtOfContent() const;
    // The mark of a copy holding bytes, for where.
    std::string markText(const std::string& where, const ContentHash& bytes) const;
    // Marks the copy (a new one before it takes the copy's name) where the file system keeps
    // attributes; where it keeps none, the lock file records the mark of the copy that stands.
    void markFile(int fd, const ContentHash& bytes) const;
    void markInLockFile();
    void convertSource(FileReader& source, const SeenBytes& seen = {}, const SeenBytes& text = {});
    void readCopyInto(const SeenBytes& text);
    int createCopyTemp(std::string& temp) const;
    void publish(const std::string& temp, int fd);
    void removeCopy();
    bool writeSource(const WriteText& text, const SaveProgress& progress, const ConfirmReplace& confirm);
    std::string lockMark() const;
    bool coarseTimes() const;
    // Whether the bytes at the source's name differ from those last read or written there.
    bool sourceBytesChanged() const;
    void hashSource();

    std::string m_source;
    Place m_sourcePlace;
    Place m_copyPlace;
    UniqueFd m_sourceFd;  // the source as opened or last saved; none for a new Save as target
    std::optional<FileRights> m_rights;  // the source's, as opened
    FileIdentity m_sourceIdentity;
    nlink_t m_namesAtOpen = 1;  // the source's names at the open, or as accepted at a save
    int m_copyFd = -1;  // the copy we made or took over, locked; -1 when there is none
    bool m_copyHoldsText = false;  // the copy holds the user's text, not the conversion
    Start m_start = Start::Converted;
    bool m_madeNew = false;  // open() or claim() found no copy: this one is ours alone
    LockFile m_lockFile;
    // On a share whose times are whole seconds: a hash of the source's bytes as last read
    // or written, for a change that keeps size and time.
    std::optional<uint64_t> m_sourceHash;
    // The copy's bytes as last written or read whole: a save whose text they are keeps the
    // copy, and the source is converted from the text given, which must be these bytes.
    std::optional<ContentHash> m_copyBytes;
    std::optional<CopyMark> m_foundMark;  // the mark of a copy found at open() or claim()
};

}  // namespace kiv
