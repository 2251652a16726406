/*
 * Reads a regular file into a string under a byte cap. The path is tested first, then the opened
 * descriptor, and the size from that descriptor sets the first buffer. The loop then trusts only
 * what read() returns, since the size can change during reading. Every result other than eRead
 * leaves the string empty.
 */
#include "sensors/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace regularfile {
namespace {

// Owns the descriptor so that each return path closes it; copying is deleted because two owners
// would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

ReadResult readWhole(const char* path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    struct stat before {};
    // Checked before opening so that opening a device has no side effect,
    // and again on the descriptor in case the path was swapped meanwhile.
    if (path == nullptr || ::stat(path, &before) != 0 || !S_ISREG(before.st_mode)) {
        return ReadResult::eCannotOpen;
    }
    const Descriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        return ReadResult::eCannotOpen;
    }
    if (opened.st_size < 0 || static_cast<unsigned long long>(opened.st_size) > maxBytes) {
        return ReadResult::eTooLarge;
    }
    bytes.resize(static_cast<std::size_t>(opened.st_size));
    std::size_t filled = 0;
    for (;;) {
        // Buffer full does not mean end of file; only a read of 0 bytes does. With 5000 bytes and
        // a cap of 10000, the buffer grows to 9096, the next read gives 0 and the string is cut
        // back to 5000.
        if (filled == bytes.size()) {
            // The file may have grown since fstat: read on, within the cap.
            if (bytes.size() >= maxBytes) {
                // At the cap there is no room to grow, so one byte read aside tells a file of
                // exactly maxBytes from a longer one.
                char probe;
                const ssize_t more = ::read(fd.get(), &probe, 1);
                if (more == 0) {
                    return ReadResult::eRead;
                }
                if (more < 0 && errno == EINTR) {
                    continue;
                }
                bytes.clear();
                return more < 0 ? ReadResult::eReadError : ReadResult::eTooLarge;
            }
            bytes.resize(std::min(maxBytes, bytes.size() + 4096));
        }
        const ssize_t got = ::read(fd.get(), &bytes[filled], bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            bytes.clear();
            return ReadResult::eReadError;
        }
        if (got == 0) {
            bytes.resize(filled);
            return ReadResult::eRead;
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace regularfile
