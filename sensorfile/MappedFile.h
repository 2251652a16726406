#pragma once
#include <cstddef>

namespace qnworld::sensorfile {

// A file to be parsed, mapped read-only, without trusting what lies at the
// path: only a regular file is opened (a directory, FIFO, device or socket
// counts as a file that cannot be opened, and opening never blocks).
//
// The mapping costs no memory of its own beyond the pages that are being
// read: a reader that goes front to back hands back what lies behind it
// (`release`), so a file of any size is read in bounded memory.
class MappedFile {
public:
    enum class Open {
        eOpened,
        eCannotOpen,  // missing, not a regular file, or no right to read it
        eTooLarge,    // opened, but larger than the limit given
        eReadError,   // opened, but it cannot be mapped
    };

    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    Open open(const char* path, std::size_t maxBytes);

    // The file's bytes; null for an empty file (size 0).
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Drops the pages of the bytes before `offset` from memory; they are
    // read again from the file if touched. `releaseAll` drops every page.
    void release(std::size_t offset);
    void releaseAll();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
};

}  // namespace qnworld::sensorfile
