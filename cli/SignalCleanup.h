#pragma once

namespace qnworld::app {

// Makes SIGINT, SIGTERM and SIGHUP remove the temporaries the tool is
// writing (common/LiveTemporaries.h) before the process ends as the signal
// says, so an interrupted run leaves the outputs as they stood and nothing
// hidden beside them. A signal the tool was started with ignored (nohup)
// stays ignored. For the tool's main() only: the library never installs a
// handler.
void removeTemporariesOnSignals();

}  // namespace qnworld::app
