/*
 * Collects stream output in a fixed block and passes it to a descriptor, retrying interrupted and
 * partial writes. overflow(), xsputn() and sync() all go through drain(), where the first error
 * stays in error_ and stops later writes.
 */
#include "common/DescriptorBuffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qnworld {

bool writeAll(int fd, const char* bytes, std::size_t size, int& code) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        // write() may take fewer bytes than asked: if 6 of 10 go out, the loop goes on with the
        // last 4.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAllAt(int fd, const char* bytes, std::size_t size, std::uint64_t offset, int& code) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        bytes += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// `bytes` must be at least 1, as overflow() stores a character right after draining.
DescriptorBuffer::DescriptorBuffer(int fd, std::size_t bytes) : fd_(fd), bytes_(bytes) {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
}

bool DescriptorBuffer::drain() {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    // Resetting the pointers leaves the bytes in place for the write below; after an error they
    // are discarded.
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    if (error_ != 0) return false;
    return writeAll(fd_, bytes_.data(), n, error_);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* s, std::streamsize n) {
    const std::size_t size = static_cast<std::size_t>(n);
    // With 100 bytes waiting in a 65536-byte block, 65435 more are copied, while 65436 drain the
    // block and go straight out, in order.
    if (size < static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(size));
        return n;
    }
    if (!drain() || !writeAll(fd_, s, size, error_)) return 0;
    return n;
}

int DescriptorBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace qnworld
