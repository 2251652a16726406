#pragma once

namespace qnworld::app {

// Exit codes of every command.
enum ExitCode { eExitOk = 0, eExitDataError = 1, eExitUsage = 2 };

}  // namespace qnworld::app
