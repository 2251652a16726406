#include "georef/WriteProbe.h"

#include "common/AtomicFile.h"
#include "common/InputFile.h"

namespace qnworld::georef {

namespace {

// Enough bytes that a full disk fails the trial, not only a full inode table.
constexpr std::size_t kTrialBytes = 1 << 16;

}  // namespace

std::string whyNotWritable(const std::string& path) {
    switch (fileKind(path)) {
        case FileKind::eDirectory:
            return "it is a folder";
        case FileKind::eSpecial:
            return "not a regular file";
        default:
            break;
    }
    StagedFile trial(path);
    std::string error;
    const bool written = trial.open(error) && trial.write(std::string(kTrialBytes, '\0'), error) &&
                         trial.finish(error);
    if (written) return {};
    // The staged file's errors read "PATH: cannot ...: REASON".
    const std::size_t colon = error.rfind(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

}  // namespace qnworld::georef
