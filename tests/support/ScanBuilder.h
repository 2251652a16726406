#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/QNWide.h"
#include "qnworld/qns/QNrgb.h"
#include "qnworld/qnstandin/ScanData.h"

namespace testsupport {

// Builds the small in-memory scans the tests read. What no call sets keeps
// the stand-in's defaults (scanner type 16, full-size line records, the
// plain profiler model with all angles 0, no header items) and is otherwise
// empty: every range 0, no intensity, no colour, every record byte 0.
//
//   ScanData scan = ScanBuilder(3, 2).angles(0.0, 0.1).range(2.0f).build();
class ScanBuilder {
public:
    using ValueOf = std::function<float(std::int32_t line, std::int32_t pixel)>;
    using ColourOf = std::function<QNrgb(std::int32_t line, std::int32_t pixel)>;
    // Writes into line `line`'s record of `size` bytes.
    using RecordWriter =
        std::function<void(std::int32_t line, std::uint8_t* record, std::int32_t size)>;

    ScanBuilder(std::int32_t lines, std::int32_t pixels);

    ScanBuilder& typeWord(std::uint32_t word);
    ScanBuilder& recordSize(std::int32_t bytes);
    ScanBuilder& acquisitionMode(std::int32_t mode);
    ScanBuilder& modelName(std::string name);
    ScanBuilder& angles(double start, double step);  // radians
    ScanBuilder& wayStep(double metresPerLine);
    ScanBuilder& range(float metres);  // every point
    ScanBuilder& range(ValueOf rangeOf);
    // Either call gives the scan an intensity or colour array.
    ScanBuilder& intensity(ValueOf intensityOf);
    ScanBuilder& colour(QNrgb rgb);  // every point
    ScanBuilder& colour(ColourOf colourOf);

    // The record writers run line by line in the order they were added, so
    // a later one overwrites what an earlier one wrote.
    ScanBuilder& records(RecordWriter writer);
    // Line i's time stamp is stamps[i]; lines past the list keep theirs.
    ScanBuilder& stamps(std::vector<std::uint32_t> stamps);
    // Line i's 32-bit field at `offset` is values[i]; lines past the list
    // keep theirs.
    ScanBuilder& field(int offset, std::vector<std::int32_t> values);

    qnworld::standin::ScanData build() const;

private:
    qnworld::standin::ScanData scan_;
    ValueOf rangeOf_;
    ValueOf intensityOf_;
    ColourOf colourOf_;
    std::vector<RecordWriter> writers_;
};

// A stand-in reader over `scan`; fails the test and returns null when the
// stand-in rejects the data.
std::unique_ptr<QNSLinebyline> openReader(qnworld::standin::ScanData scan,
                                          const QNWideString& fileName = u"");

}  // namespace testsupport
