#pragma once
// A whole copy of a file's old bytes, kept beside it (".<name>.kivedit-journal") while the
// file is rewritten in place (a file with a second name, or one whose folder or rights allow
// no new file in its place), so that nothing is left half written: a failure puts the old
// bytes back at once, and after a kill the next Open does.
#include "files/Place.h"

#include <string>

namespace kiv {

class InPlaceJournal {
public:
    // Copies the bytes of the file held (open for reading) into a new journal beside it and
    // flushes it. Throws EFileRefused saying why the file cannot be saved in place when the
    // journal cannot be made (a full disk, a folder that takes no new file).
    InPlaceJournal(const Place& place, int held);
    // Without done(): the old bytes go back into the file open as target (for writing), and
    // the journal goes when that worked.
    ~InPlaceJournal();
    InPlaceJournal(const InPlaceJournal&) = delete;
    InPlaceJournal& operator=(const InPlaceJournal&) = delete;

    void setTarget(int target) { m_target = target; }
    // The new text is whole and flushed, or not a byte of the file was written: the journal goes.
    void done();

private:
    Place m_journal;
    int m_target = -1;
    bool m_done = false;
};

// Puts back the old bytes that a journal of ours beside place keeps for the file open as fd
// (readable and writable), when an editor ended while it rewrote that file in place, and
// removes the journal. True when it did. Throws EFileRefused when a journal of ours is there
// but the file cannot be put back.
bool RollBackInPlaceSave(const Place& place, int fd);

}  // namespace kiv
