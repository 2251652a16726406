/*
 * Tracks how far a growing file has been handed to the disk, with waited_ never above started_ and
 * both pulled down when the file shrinks.
 */
#include "common/AtomicFileWriteBack.h"

#include <fcntl.h>

#include <algorithm>

namespace qnworld {

void WriteBack::reached(std::uint64_t end) {
    // Without this, `end - started_` would wrap around after a cut.
    started_ = std::min(started_, end);
    waited_ = std::min(waited_, started_);
    if (!active_ || end - started_ < kChunkBytes) return;
#ifdef SYNC_FILE_RANGE_WRITE
    // Whole chunks only: the partial last page is still being filled.
    const std::uint64_t to = end - end % kChunkBytes;
    // With `end` at 20 MiB and nothing started, 0 to 16 MiB is handed over. Once started_ is 72
    // MiB, the first 8 MiB are waited for.
    if (!hint(started_, to, SYNC_FILE_RANGE_WRITE)) return;
    started_ = to;
    if (started_ - waited_ > kLagBytes) {
        const std::uint64_t old = started_ - kLagBytes;
        if (!hint(
                waited_, old,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)) {
            return;
        }
        waited_ = old;
    }
#else
    active_ = false;
#endif
}

bool WriteBack::hint([[maybe_unused]] std::uint64_t from, [[maybe_unused]] std::uint64_t to,
                     [[maybe_unused]] unsigned flags) {
#ifdef SYNC_FILE_RANGE_WRITE
    if (::sync_file_range(fd_, static_cast<off_t>(from), static_cast<off_t>(to - from), flags) ==
        0) {
        return true;
    }
#endif
    active_ = false;
    return false;
}

}  // namespace qnworld
