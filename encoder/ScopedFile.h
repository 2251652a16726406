#pragma once
#include <cstdio>
#include <string>

#include "qnworld/qntools/FileName.h"

// A file handle opened through the host's wide-character file open and
// closed on destruction; the encoder export uses it to probe whether a file
// exists (opens for reading).
class ScopedFile {
public:
    ScopedFile() = default;
    ScopedFile(const qnsdll::FileName& name, std::string openMode);
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    ~ScopedFile();

    // Closes an open handle, then opens the wide path of `name` with
    // `openMode` (UTF-8, converted to UTF-16). True when a handle is open;
    // false also for a mode text that is not valid UTF-8.
    bool open();
    void close();

    qnsdll::FileName name;
    std::string openMode;
    std::FILE* file = nullptr;  // null while nothing is open
};
