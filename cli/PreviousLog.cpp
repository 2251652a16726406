#include "cli/PreviousLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace qnworld::app {

namespace {

// ".NAME.previous-PID" beside `log`: hidden, and the run's own.
std::string asideName(const std::string& log) {
    const std::filesystem::path path(log);
    return (path.parent_path() /
            ("." + path.filename().string() + ".previous-" + std::to_string(::getpid())))
        .string();
}

}  // namespace

PreviousLog::PreviousLog(std::string log) : log_(std::move(log)) {
    // A link is written through by the plug-in, into a file this name does
    // not own alone: it is left as it was.
    struct stat status {};
    if (::lstat(log_.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)
        return;
    std::string aside = asideName(log_);
    // A rename needs no room on the disk, which may be full.
    if (std::rename(log_.c_str(), aside.c_str()) == 0) aside_ = std::move(aside);
}

PreviousLog::~PreviousLog() {
    if (!aside_.empty()) std::rename(aside_.c_str(), log_.c_str());
}

void PreviousLog::kept() {
    if (!aside_.empty()) std::remove(aside_.c_str());
    aside_.clear();
}

}  // namespace qnworld::app
