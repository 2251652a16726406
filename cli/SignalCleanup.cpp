#include "cli/SignalCleanup.h"

#include <signal.h>

#include "common/LiveTemporaries.h"

namespace qnworld::app {

namespace {

// With SA_RESETHAND the raise ends the process with the default action, so
// its parent sees the signal, not an exit code.
extern "C" void removeTemporariesAndEnd(int signal) {
    removeLiveTemporaries();
    ::raise(signal);
}

}  // namespace

void removeTemporariesOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = removeTemporariesAndEnd;
        ::sigemptyset(&action.sa_mask);
        // The flag is an unsigned constant; sa_flags is an int of the same bits.
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace qnworld::app
