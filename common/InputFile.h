#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qnworld {

// What stands under a path, links followed.
enum class FileKind { eAbsent, eRegular, eDirectory, eSpecial };  // eSpecial: FIFO, socket, device
FileKind fileKind(const std::string& path);

// A file opened for reading only when it is a regular file (or a link to
// one). The open never waits: a FIFO or a device under the name is refused
// without blocking, and the type is checked on the opened file, so a name
// swapped after a check cannot slip through. Reads are positional and never
// pass the end the file had when it was opened.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // False with `reason` ("not a regular file", or the system's text).
    bool open(const std::string& path, std::string& reason);
    std::uint64_t size() const { return size_; }
    // Exactly `n` bytes from `offset`; false with `reason` when they cannot
    // be read (an I/O error, or a file cut shorter since it was opened).
    bool readAt(std::uint64_t offset, void* to, std::size_t n, std::string& reason) const;
    // Whether the open file still has the size it had when it was opened,
    // and the modification time too: an overwrite in place shows in one of
    // them (unless it keeps both). False when it cannot be told either.
    bool sameSize() const;
    bool unchanged() const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::int64_t modifiedSeconds_ = 0;
    std::int64_t modifiedNanoseconds_ = 0;
};

}  // namespace qnworld
