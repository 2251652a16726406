#pragma once
// The bounded cursor every read of a .qns file goes through. Internal to the
// stand-in host's reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "common/LittleEndian.h"

namespace qnworld::standin::qns {

// Little-endian reads over [pos, end) of a file of `size` bytes whose first
// `available` bytes are in `bytes` (all of them, or only its head when the
// lines are not held). A read that would pass `end` fails with a message and
// leaves the cursor where it was; so does one past what is available, which
// the head's reader rules out.
class Cursor {
public:
    Cursor(const std::uint8_t* bytes, std::size_t available, std::size_t size,
           const std::string& name, std::string& error)
        : bytes_(bytes), available_(available), end_(size), name_(name), error_(error) {}

    std::size_t pos() const { return pos_; }
    std::size_t end() const { return end_; }
    std::size_t left() const { return end_ - pos_; }
    const std::uint8_t* here() const { return bytes_ + pos_; }

    bool fail(std::size_t offset, const std::string& what, const std::string& expected,
              const std::string& found) {
        error_ = name_ + ": offset " + std::to_string(offset) + ": " + what + ": expected " +
                 expected + ", found " + found;
        return false;
    }

    bool need(std::size_t n, const std::string& what) {
        if (n > left()) {
            return fail(pos_, what, std::to_string(n) + " bytes",
                        std::to_string(left()) + " left in " + scope_);
        }
        if (n > available_ - std::min(pos_, available_)) {
            return fail(pos_, what, std::to_string(n) + " bytes", "a part of the file not read");
        }
        return true;
    }
    // Moves past `n` bytes without reading them.
    bool pass(std::size_t n, const std::string& what) {
        if (n > left()) return need(n, what);
        pos_ += n;
        return true;
    }

    // Limits reads to the next `length` bytes (a section's payload).
    void enter(std::size_t length, std::string scope) {
        outerEnd_ = end_;
        end_ = pos_ + length;
        scope_ = std::move(scope);
    }
    void leave() {
        end_ = outerEnd_;
        scope_ = "the file";
    }

    bool skip(std::size_t n, const std::string& what) {
        if (!need(n, what)) return false;
        pos_ += n;
        return true;
    }
    bool u16(std::uint16_t& v, const std::string& what) {
        if (!need(2, what)) return false;
        v = qnworld::le::load16(bytes_ + pos_);
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v, const std::string& what) {
        if (!need(4, what)) return false;
        v = qnworld::le::load32(bytes_ + pos_);
        pos_ += 4;
        return true;
    }
    bool i32(std::int32_t& v, const std::string& what) {
        std::uint32_t u = 0;
        if (!u32(u, what)) return false;
        v = std::int32_t(u);
        return true;
    }
    bool u64(std::uint64_t& v, const std::string& what) {
        if (!need(8, what)) return false;
        v = qnworld::le::load64(bytes_ + pos_);
        pos_ += 8;
        return true;
    }
    bool f64(double& v, const std::string& what) {
        std::uint64_t u = 0;
        if (!u64(u, what)) return false;
        std::memcpy(&v, &u, sizeof v);
        return true;
    }
    bool text(std::string& v, std::size_t n, const std::string& what) {
        if (!need(n, what)) return false;
        v.assign(reinterpret_cast<const char*>(bytes_ + pos_), n);
        pos_ += n;
        return true;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t available_;
    std::size_t pos_ = 0;
    std::size_t end_;
    std::size_t outerEnd_ = 0;
    std::string scope_ = "the file";
    const std::string& name_;
    std::string& error_;
};

}  // namespace qnworld::standin::qns
