/*
 * Maps a regular file read-only and lets a reader hand pages back while it moves through the
 * bytes. A successful open sets data_ and size_; release drops what lies behind an offset and
 * records in released_ how far it got, and releaseAll starts that count afresh. The descriptor is
 * closed when open returns, since a mapping outlives it, and the destructor unmaps.
 */
#include "sensorfile/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qnworld::sensorfile {

namespace {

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

MappedFile::~MappedFile() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
}

MappedFile::Open MappedFile::open(const char* path, std::size_t maxBytes) {
    struct stat before {};
    // Checked before opening so that opening a device has no side effect,
    // and again on the descriptor in case the path was swapped meanwhile.
    if (path == nullptr || ::stat(path, &before) != 0 || !S_ISREG(before.st_mode)) {
        return Open::eCannotOpen;
    }
    const Descriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        return Open::eCannotOpen;
    }
    if (opened.st_size < 0 || static_cast<unsigned long long>(opened.st_size) > maxBytes) {
        return Open::eTooLarge;
    }
    size_ = static_cast<std::size_t>(opened.st_size);
    // mmap refuses a length of zero, so an empty file counts as opened with null data.
    if (size_ == 0) {
        return Open::eOpened;
    }
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (mapped == MAP_FAILED) {
        // Keeps size() at 0 while data() is null.
        size_ = 0;
        return Open::eReadError;
    }
    data_ = static_cast<char*>(mapped);
    ::madvise(data_, size_, MADV_SEQUENTIAL);
    return Open::eOpened;
}

void MappedFile::release(std::size_t offset) {
    if (data_ == nullptr) {
        return;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down, as a page still partly ahead must stay: with pages of 4096 bytes, offset 10000
    // gives 8192. At or past the end the last, partial page goes too.
    const std::size_t end = offset < size_ ? offset / page * page : size_;
    if (end > released_) {
        ::madvise(data_ + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }
}

void MappedFile::releaseAll() {
    if (data_ != nullptr) {
        ::madvise(data_, size_, MADV_DONTNEED);
    }
    // A new pass from the front can then drop the same pages again.
    released_ = 0;
}

}  // namespace qnworld::sensorfile
