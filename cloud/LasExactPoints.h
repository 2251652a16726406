#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/AtomicFile.h"

namespace qnworld::cloud {

// Points whose exact coordinates the LAS writer needs again at the end, read
// back in the order they were added. The newest kInMemory entries are kept
// in memory, older ones in a staged file beside the cloud that is never
// committed, so that memory stays bounded however many points need it, the
// spill goes to the disk the cloud goes to, and an interrupted run's spill
// is removed or swept like any temporary. Errors are the reason only; the
// caller names the file it was writing.
class LasExactPoints {
public:
    struct Entry {
        std::uint64_t index;  // of the point in the cloud
        double xyz[3];
    };
    static constexpr std::size_t kInMemory = 1 << 16;

    LasExactPoints() = default;
    LasExactPoints(const LasExactPoints&) = delete;
    LasExactPoints& operator=(const LasExactPoints&) = delete;

    // `cloud`: the target of the cloud being written, beside which the
    // spill is made.
    bool add(const Entry& entry, const std::string& cloud, std::string& error);
    // Goes back to the first entry; after the last add().
    bool rewind(std::string& error);
    // The entry at the reading position, null past the last one.
    const Entry* current() const { return at_ < size_ ? view_ + at_ : nullptr; }
    bool next(std::string& error);

private:
    bool fill(std::string& error);
    std::vector<Entry> memory_;
    std::optional<StagedFile> spill_;
    std::uint64_t spilled_ = 0;  // entries in spill_
    std::uint64_t read_ = 0;     // of them read back
    bool inMemory_ = false;      // the view has reached memory_
    std::vector<Entry> block_;
    const Entry* view_ = nullptr;  // block_ or memory_
    std::size_t size_ = 0;
    std::size_t at_ = 0;
};

}  // namespace qnworld::cloud
