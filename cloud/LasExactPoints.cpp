#include "cloud/LasExactPoints.h"

#include <algorithm>

namespace qnworld::cloud {

namespace {

// The staged file's error, which names the cloud, as the reason only.
bool spillFailed(const std::string& cloud, std::string& error) {
    const std::string named = cloud + ": ";
    if (error.compare(0, named.size(), named) == 0) error.erase(0, named.size());
    error.insert(0, "cannot keep exact coordinates aside: ");
    return false;
}

}  // namespace

bool LasExactPoints::add(const Entry& entry, const std::string& cloud, std::string& error) {
    if (memory_.size() == kInMemory) {
        if (!spill_) {
            spill_.emplace(cloud);
            if (!spill_->open(error)) return spillFailed(cloud, error);
        }
        if (!spill_->write(memory_.data(), memory_.size() * sizeof(Entry), error))
            return spillFailed(cloud, error);
        spilled_ += memory_.size();
        memory_.clear();
    }
    memory_.push_back(entry);
    return true;
}

bool LasExactPoints::rewind(std::string& error) {
    read_ = 0;
    inMemory_ = false;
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
        if (!spill_->readAt(read_ * sizeof(Entry), block_.data(), n * sizeof(Entry), error))
            return spillFailed(spill_->target(), error);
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
