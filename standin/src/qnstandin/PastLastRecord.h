#pragma once
#include <cstdint>
#include <vector>

#include "qnworld/qns/ScanFields.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "qnworld/qnstandin/ScanSource.h"

namespace qnworld::standin {

// The record a source shows as the line after a scan's last one: the last
// line's record with its time stamp one line step on (the step between the
// last two lines; none in a one-line scan), so that the last line's points
// have a duration as every other line's do.
class PastLastRecord {
public:
    // From the last line's record and the one before it (null when the scan
    // has one line), each of `size` bytes.
    void make(const std::uint8_t* last, const std::uint8_t* beforeLast, std::int32_t size) {
        const std::uint32_t lastStamp = getU32(last, size, qnworld::record::kTimeStamp);
        const std::uint32_t step =
            beforeLast == nullptr
                ? 0u
                : lastStamp - getU32(beforeLast, size, qnworld::record::kTimeStamp);
        bytes_.assign(last, last + size);
        putU32(bytes_.data(), size, qnworld::record::kTimeStamp, lastStamp + step);
    }

    // The view after the last line: this record alone, or nothing when none
    // was made.
    LineView view() const {
        LineView next;
        if (!bytes_.empty()) {
            next.record = bytes_.data();
            next.recordSize = static_cast<std::int32_t>(bytes_.size());
        }
        return next;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace qnworld::standin
