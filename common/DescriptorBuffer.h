#pragma once
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <vector>

namespace qnworld {

// An output stream buffer onto an open file descriptor that keeps the
// error number of the first write that failed, so that a stream's failure
// can be reported with its reason ("No space left on device"). Writes in
// blocks of `bytes`, and large pieces straight through; after an error it
// writes nothing more. Does not own the descriptor.
class DescriptorBuffer : public std::streambuf {
public:
    DescriptorBuffer(int fd, std::size_t bytes);
    // errno of the failed write, 0 while none failed.
    int error() const { return error_; }
    // Writes what is buffered; false once a write has failed.
    bool drain();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    int fd_;
    int error_ = 0;
    std::vector<char> bytes_;
};

// Writes all `size` bytes, again after an interruption by a signal. False
// with errno in `code` when a write fails.
bool writeAll(int fd, const char* bytes, std::size_t size, int& code);
// The same at `offset` (pwrite), leaving the file position as it is.
bool writeAllAt(int fd, const char* bytes, std::size_t size, std::uint64_t offset, int& code);

}  // namespace qnworld
