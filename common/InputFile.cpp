/*
 * Opens regular files read-only and hands out exact byte ranges of them. open() records size and
 * modification time from the descriptor itself; readAt() checks each range against that recorded
 * size, while sameSize() and unchanged() compare the record with a fresh fstat. Without a
 * successful open() all three return false.
 */
#include "common/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qnworld {

FileKind fileKind(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return FileKind::eAbsent;
    if (S_ISREG(status.st_mode)) return FileKind::eRegular;
    if (S_ISDIR(status.st_mode)) return FileKind::eDirectory;
    return FileKind::eSpecial;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool InputFile::open(const std::string& path, std::string& reason) {
    if (fd_ >= 0) ::close(fd_);
    size_ = 0;
    // A socket cannot be opened at all; say what it is rather than why.
    if (fileKind(path) == FileKind::eSpecial) {
        // The old descriptor is already closed; keeping its number would make the destructor close
        // it a second time, perhaps after another file has taken it.
        fd_ = -1;
        reason = "not a regular file";
        return false;
    }
    // O_NONBLOCK matters when a FIFO replaces the name after the check above: a plain read-only
    // open would wait for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Directories end here too, since a read-only open of one succeeds.
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = "not a regular file";
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    modifiedSeconds_ = status.st_mtim.tv_sec;
    modifiedNanoseconds_ = status.st_mtim.tv_nsec;
    return true;
}

bool InputFile::sameSize() const {
    struct stat status {};
    return fd_ >= 0 && ::fstat(fd_, &status) == 0 &&
           static_cast<std::uint64_t>(status.st_size) == size_;
}

bool InputFile::unchanged() const {
    struct stat status {};
    return fd_ >= 0 && ::fstat(fd_, &status) == 0 &&
           static_cast<std::uint64_t>(status.st_size) == size_ &&
           status.st_mtim.tv_sec == modifiedSeconds_ &&
           status.st_mtim.tv_nsec == modifiedNanoseconds_;
}

bool InputFile::readAt(std::uint64_t offset, void* to, std::size_t n, std::string& reason) const {
    // Subtracting avoids the wrap-around offset + n could have: with size_ 100 and offset 90, n =
    // 20 exceeds the 10 left and is refused.
    if (fd_ < 0 || offset > size_ || n > size_ - offset) {
        reason = "read past the end of the file";
        return false;
    }
    auto* bytes = static_cast<char*>(to);
    while (n > 0) {
        // pread may return fewer bytes than asked, so the loop advances by what came.
        const ssize_t got = ::pread(fd_, bytes, n, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            reason = "the file became shorter while it was read";
            return false;
        }
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace qnworld
