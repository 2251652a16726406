#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "common/AtomicFile.h"

namespace qnworld::cloud {

// Bytes gathered in memory and handed to the file in large blocks, so that
// an encoder fills records in place instead of pushing bytes one by one.
class BlockOutput {
public:
    static constexpr std::size_t kBlockBytes = 1 << 20;
    BlockOutput() : bytes_(kBlockBytes) {}
    // Room for `size` more bytes at the returned position; the caller fills
    // some of them and passes the new end to commit(). Null (with the
    // reason) on a write error while making room.
    char* reserve(std::size_t size, StagedFile& file, std::string& error) {
        if (bytes_.size() - used_ < size && !flush(file, error)) return nullptr;
        if (bytes_.size() < size) bytes_.resize(size);
        return bytes_.data() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }
    bool flush(StagedFile& file, std::string& error) {
        const std::size_t n = used_;
        used_ = 0;
        return n == 0 || file.write(bytes_.data(), n, error);
    }

private:
    std::vector<char> bytes_;
    std::size_t used_ = 0;
};

}  // namespace qnworld::cloud
