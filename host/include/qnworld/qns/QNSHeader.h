#pragma once
#include <cstdint>
#include <map>

// One header item: an integer or a real, by numeric id.
struct QNSHeaderItem {
    bool isReal = false;
    std::int64_t integer = 0;
    double real = 0.0;
};

// The scan header: items by id. Reading never fails; an absent item gives
// the caller's default. An integer item read with GetDouble gives its value
// as a double; a real item read with GetLong gives it truncated toward zero
// (clamped to the int32 range, NaN gives the default).
class QNSHeader {
public:
    std::int32_t GetLong(std::int32_t id, std::int32_t defaultValue) const;
    double GetDouble(std::int32_t id, double defaultValue) const;
    // Non-null while the item exists; valid until the header changes.
    const QNSHeaderItem* Find(std::int32_t id) const;

    void SetLong(std::int32_t id, std::int64_t value);
    void SetDouble(std::int32_t id, double value);
    void Remove(std::int32_t id);
    const std::map<std::int32_t, QNSHeaderItem>& Items() const { return items_; }

private:
    std::map<std::int32_t, QNSHeaderItem> items_;
};
