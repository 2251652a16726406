#pragma once
#include <cstddef>
#include <string>

// Reading a whole file that is to be parsed, without trusting what lies at
// the path: only a regular file is read (a directory, FIFO, device or socket
// counts as a file that cannot be opened, and opening never blocks), and at
// most `maxBytes` bytes.
namespace regularfile {

enum class ReadResult {
    eRead,        // `bytes` holds the whole file
    eCannotOpen,  // missing, not a regular file, or no right to read it
    eTooLarge,    // opened, but larger than maxBytes
    eReadError,   // opened, but reading failed
};

ReadResult readWhole(const char* path, std::size_t maxBytes, std::string& bytes);

}  // namespace regularfile
