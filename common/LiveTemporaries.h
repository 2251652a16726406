#pragma once
#include <signal.h>

#include <string>

namespace qnworld {

// The temporaries this process is writing, as a table a signal handler may
// read: a program that ends on a signal removes them with
// removeLiveTemporaries() instead of leaving them to a later sweep. The
// library itself installs no signal handler; that is the program's choice.
//
// The table has a fixed number of slots; a temporary that finds none is not
// listed (the sweep of stale temporaries still takes it). Names longer than
// a slot are not listed either.

// Lists `path`; the slot it took, or -1 when it is not listed.
int listLiveTemporary(const std::string& path);
// Takes the temporary in `slot` (from listLiveTemporary; -1 is ignored) off
// the table, once it is renamed or removed.
void unlistLiveTemporary(int slot);

// Unlinks every listed temporary. Async-signal-safe: no allocation, no lock,
// only unlink(2) and nanosleep(2). Slots being filled or emptied at that
// moment are skipped. Waits while a RenameSection runs in another thread.
void removeLiveTemporaries() noexcept;

// Held while a set of files is renamed into place: SIGINT, SIGTERM and SIGHUP
// stay pending in the calling thread, and removeLiveTemporaries() in another
// thread waits for the section to end, so that a signal never leaves half a
// set renamed.
class RenameSection {
public:
    RenameSection();
    RenameSection(const RenameSection&) = delete;
    RenameSection& operator=(const RenameSection&) = delete;
    ~RenameSection();

private:
    sigset_t previous_;
};

}  // namespace qnworld
