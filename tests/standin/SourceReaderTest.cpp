#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "host/ScanFixture.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanSource.h"
#include "qnworld/qnstandin/SourceReader.h"

namespace {

using hosttest::makeScan;

// A host's own reader class: it derives from the stand-in's reader and
// counts the moves it is asked for.
class CountingReader : public qnworld::standin::SourceReader {
public:
    explicit CountingReader(std::unique_ptr<qnworld::standin::ScanSource> source)
        : SourceReader(std::move(source)) {}

    std::int32_t advanceLines(std::int32_t n) override {
        ++moves;
        // The qualified name goes straight to the base version; an unqualified call would enter
        // this override again without end.
        return QNSLinebyline::advanceLines(n);
    }

    int moves = 0;
};

TEST(SourceReader, NullSourceIsAnEmptyScan) {
    CountingReader reader(nullptr);
    EXPECT_EQ(reader.Lines(), 0);
    EXPECT_EQ(reader.Pixel(), 0);
    EXPECT_EQ(reader.SkipTo(0, false), -1);
    EXPECT_EQ(reader.CurrentLine(), -1);
    EXPECT_EQ(QNWideString(reader.CurrentFileNameW()), u"");
    EXPECT_EQ(reader.scanParts.parts.size(), 1u);
    EXPECT_NE(reader.lineAccess, nullptr);
    EXPECT_NE(reader.model, nullptr);
}

TEST(SourceReader, DerivedReaderShowsTheSourcesLinesThroughItsOwnMoves) {
    std::string error;
    auto source = qnworld::standin::makeSource(makeScan(3, 2), u"/data/run/scan.qns", error);
    // A null source would pass as an empty scan, so the test stops here with the error text.
    ASSERT_NE(source, nullptr) << error;
    CountingReader reader(std::move(source));
    EXPECT_EQ(reader.Lines(), 3);
    EXPECT_EQ(reader.Pixel(), 2);
    EXPECT_EQ(QNWideString(reader.CurrentFileNameW()), u"/data/run/scan.qns");
    ASSERT_EQ(reader.SkipTo(0, false), 0);
    ASSERT_EQ(reader.advanceLines(2), 2);
    // SkipTo ran before this, so a count of 1 also shows that it does not move through the
    // override.
    EXPECT_EQ(reader.moves, 1);
    ASSERT_NE(reader.lineAccess->lineRecord, nullptr);
    EXPECT_EQ(reader.lineAccess->lineRecord[0], 3);  // the fixture's marker of line 2
    EXPECT_FLOAT_EQ(reader.lineAccess->range[1], 3.1f);
    EXPECT_EQ(reader.advanceLines(1), -1);
    EXPECT_EQ(reader.CurrentLine(), 2);
}

}  // namespace
