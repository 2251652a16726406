#include "support/ScanBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "qnworld/qnstandin/ScanIO.h"

namespace testsupport {

ScanBuilder::ScanBuilder(std::int32_t lines, std::int32_t pixels) {
    scan_.description.lineCount = lines;
    scan_.description.pixelsPerLine = pixels;
}

ScanBuilder& ScanBuilder::typeWord(std::uint32_t word) {
    scan_.description.typeWord = word;
    return *this;
}

ScanBuilder& ScanBuilder::recordSize(std::int32_t bytes) {
    scan_.description.lineRecordSize = bytes;
    return *this;
}

ScanBuilder& ScanBuilder::acquisitionMode(std::int32_t mode) {
    scan_.description.acquisitionMode = mode;
    return *this;
}

ScanBuilder& ScanBuilder::modelName(std::string name) {
    scan_.modelName = std::move(name);
    return *this;
}

ScanBuilder& ScanBuilder::angles(double start, double step) {
    scan_.model.startAngle = start;
    scan_.model.angleStep = step;
    return *this;
}

ScanBuilder& ScanBuilder::wayStep(double metresPerLine) {
    scan_.model.wayStep = metresPerLine;
    return *this;
}

ScanBuilder& ScanBuilder::range(float metres) {
    // The value is captured by copy because the function runs later, in build(), when the argument
    // is gone.
    rangeOf_ = [metres](std::int32_t, std::int32_t) { return metres; };
    return *this;
}

ScanBuilder& ScanBuilder::range(ValueOf rangeOf) {
    rangeOf_ = std::move(rangeOf);
    return *this;
}

ScanBuilder& ScanBuilder::intensity(ValueOf intensityOf) {
    intensityOf_ = std::move(intensityOf);
    return *this;
}

ScanBuilder& ScanBuilder::colour(QNrgb rgb) {
    colourOf_ = [rgb](std::int32_t, std::int32_t) { return rgb; };
    return *this;
}

ScanBuilder& ScanBuilder::colour(ColourOf colourOf) {
    colourOf_ = std::move(colourOf);
    return *this;
}

ScanBuilder& ScanBuilder::records(RecordWriter writer) {
    writers_.push_back(std::move(writer));
    return *this;
}

ScanBuilder& ScanBuilder::stamps(std::vector<std::uint32_t> stamps) {
    // Stamps are one more record writer, so their place among the records() and field() calls
    // decides which write wins. The lambda owns the list, which must last until build().
    return records(
        [stamps = std::move(stamps)](std::int32_t line, std::uint8_t* record, std::int32_t size) {
            if (static_cast<std::size_t>(line) < stamps.size()) {
                qnworld::standin::putU32(record, size, qnworld::standin::record::kTimeStamp,
                                         stamps[static_cast<std::size_t>(line)]);
            }
        });
}

ScanBuilder& ScanBuilder::field(int offset, std::vector<std::int32_t> values) {
    return records([offset, values = std::move(values)](std::int32_t line, std::uint8_t* record,
                                                        std::int32_t size) {
        if (static_cast<std::size_t>(line) < values.size()) {
            qnworld::standin::putI32(record, size, offset, values[static_cast<std::size_t>(line)]);
        }
    });
}

qnworld::standin::ScanData ScanBuilder::build() const {
    qnworld::standin::ScanData scan = scan_;
    // A function that was set converts to true, so an array is requested just for what has a
    // source. This must come after the sizes are set and before the loops index the arrays.
    scan.allocate(static_cast<bool>(intensityOf_), static_cast<bool>(colourOf_));
    const std::int32_t lines = scan.description.lineCount;
    const std::int32_t pixels = scan.description.pixelsPerLine;
    for (std::int32_t line = 0; line < lines; ++line) {
        for (std::int32_t pixel = 0; pixel < pixels; ++pixel) {
            const std::size_t k =
                static_cast<std::size_t>(line) * static_cast<std::size_t>(pixels) +
                static_cast<std::size_t>(pixel);
            // Calling an empty std::function throws, so an unset one is skipped and the allocated
            // value stays.
            if (rangeOf_) scan.range[k] = rangeOf_(line, pixel);
            if (intensityOf_) scan.intensity[k] = intensityOf_(line, pixel);
            if (colourOf_) scan.colour[k] = colourOf_(line, pixel);
        }
        for (const RecordWriter& write : writers_) {
            write(line, scan.recordOf(line), scan.description.lineRecordSize);
        }
    }
    return scan;
}

std::unique_ptr<QNSLinebyline> openReader(qnworld::standin::ScanData scan,
                                          const QNWideString& fileName) {
    std::string error;
    auto reader = qnworld::standin::makeReader(std::move(scan), fileName, error);
    // ASSERT_NE cannot be used in a function that returns a value, so the test runs on and the
    // caller may receive null.
    EXPECT_NE(reader, nullptr) << error;
    return reader;
}

}  // namespace testsupport
