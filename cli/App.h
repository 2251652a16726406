#pragma once
#include <ostream>

namespace qnworld::app {

// The qnworld program: `qnworld COMMAND [options] ARGS...`, with the
// commands simulate, georef, level, enc, info, demo, trajectory and the batch run's
// batch-plan, batch and batch-merge, plus --help and --version. Results go to `out`, messages and
// progress to `err` (a progress bar only when `errIsTerminal`). Returns the exit code: 0 success, 1
// data or I/O error, 2 usage error.
int runApp(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           bool errIsTerminal);

}  // namespace qnworld::app
