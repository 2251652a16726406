#pragma once
#include <cstdint>

namespace qnworld {

// Starts the disk's write-back of a growing file while it is still being
// written, so that the final fsync finds little left to do: each completed
// stretch of kChunkBytes is handed to the kernel for writing, and stretches
// more than kLagBytes behind the end are waited for, which bounds the dirty
// pages one writer holds.
//
// A hint only: where the kernel or the file system cannot do it (no
// sync_file_range, EINVAL on some file systems, a pipe) the first failure
// turns it off for the file and nothing is reported. Durability still rests
// on fsync alone. Does not own the descriptor.
class WriteBack {
public:
    static constexpr std::uint64_t kChunkBytes = std::uint64_t{8} << 20;
    static constexpr std::uint64_t kLagBytes = std::uint64_t{64} << 20;

    explicit WriteBack(int fd) : fd_(fd) {}

    // The file now holds `end` bytes whose content is final up to there as
    // far as the writer knows. Moving `end` down (a cut) is allowed.
    void reached(std::uint64_t end);
    // False once a hint failed and the file is left to fsync alone.
    bool active() const { return active_; }

private:
    bool hint(std::uint64_t from, std::uint64_t to, unsigned flags);
    int fd_;
    bool active_ = true;
    std::uint64_t started_ = 0;  // write-back started below this offset
    std::uint64_t waited_ = 0;   // and waited for below this one
};

}  // namespace qnworld
