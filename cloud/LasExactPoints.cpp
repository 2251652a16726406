#include "cloud/LasExactPoints.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qnworld::cloud {

namespace {

std::string reason(int code) {
    return std::string("cannot keep exact coordinates aside: ") +
           std::strerror(code != 0 ? code : EIO);
}

}  // namespace

LasExactPoints::~LasExactPoints() {
    if (spill_ != nullptr) std::fclose(spill_);
}

bool LasExactPoints::add(const Entry& entry, std::string& error) {
    if (memory_.size() == kInMemory) {
        errno = 0;
        if (spill_ == nullptr) spill_ = std::tmpfile();
        if (spill_ == nullptr ||
            std::fwrite(memory_.data(), sizeof(Entry), memory_.size(), spill_) != memory_.size()) {
            error = reason(errno);
            return false;
        }
        spilled_ += memory_.size();
        memory_.clear();
    }
    memory_.push_back(entry);
    return true;
}

bool LasExactPoints::rewind(std::string& error) {
    read_ = 0;
    inMemory_ = false;
    if (spill_ != nullptr) {
        errno = 0;
        if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) {
            error = reason(errno);
            return false;
        }
    }
    return fill(error);
}

bool LasExactPoints::next(std::string& error) {
    if (++at_ < size_) return true;
    return fill(error);
}

// Points the view at the next block of the spill, or at the entries in
// memory once the spill is read, or at nothing after them.
bool LasExactPoints::fill(std::string& error) {
    at_ = 0;
    if (read_ < spilled_) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(spilled_ - read_, kInMemory));
        block_.resize(n);
        errno = 0;
        if (std::fread(block_.data(), sizeof(Entry), n, spill_) != n) {
            error = reason(errno);
            return false;
        }
        read_ += n;
        view_ = block_.data();
        size_ = n;
        return true;
    }
    view_ = memory_.data();
    size_ = inMemory_ ? 0 : memory_.size();
    inMemory_ = true;
    return true;
}

}  // namespace qnworld::cloud
