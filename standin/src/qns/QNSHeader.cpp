/*
 * Keeps header values by id, each an integer or a real, and converts them to the type asked for on
 * reading. An id that is not present gives the caller's default. Setting an id replaces its whole
 * item, so the last setter decides its kind.
 */
#include "qnworld/qns/QNSHeader.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

std::int32_t clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(v < kMin ? kMin : (v > kMax ? kMax : v));
}

}  // namespace

std::int32_t QNSHeader::GetLong(std::int32_t id, std::int32_t defaultValue) const {
    const QNSHeaderItem* item = Find(id);
    if (item == nullptr) return defaultValue;
    if (!item->isReal) return clampToInt32(item->integer);
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double t = std::trunc(item->real);
    if (std::isnan(t)) return defaultValue;
    // The limits are tested before the cast, because converting a double outside the 32-bit range
    // is undefined. Infinities end at the limits too.
    if (t <= static_cast<double>(kMin)) return static_cast<std::int32_t>(kMin);
    if (t >= static_cast<double>(kMax)) return static_cast<std::int32_t>(kMax);
    return static_cast<std::int32_t>(t);
}

double QNSHeader::GetDouble(std::int32_t id, double defaultValue) const {
    const QNSHeaderItem* item = Find(id);
    if (item == nullptr) return defaultValue;
    return item->isReal ? item->real : static_cast<double>(item->integer);
}

const QNSHeaderItem* QNSHeader::Find(std::int32_t id) const {
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : &it->second;
}

void QNSHeader::SetLong(std::int32_t id, std::int64_t value) {
    QNSHeaderItem& item = items_[id];
    item = QNSHeaderItem{};
    item.integer = value;
}

void QNSHeader::SetDouble(std::int32_t id, double value) {
    QNSHeaderItem& item = items_[id];
    // A fresh item drops the integer an earlier SetLong left.
    item = QNSHeaderItem{};
    item.isReal = true;
    item.real = value;
}

void QNSHeader::Remove(std::int32_t id) { items_.erase(id); }
