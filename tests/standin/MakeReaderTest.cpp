/*
 * Checks the scan structure kept in memory and the step that turns it into a line reader. The
 * first tests cover how arrays are sized from the description, how a line's record is found, and
 * how little-endian fields are read and written within bounds. The later ones start from a
 * consistent scan made by makeScan, change what is under test and move the scan into makeReader or
 * the readerOf helper. They then look at the refusal message, or at the values, model and part
 * list the reader ended up with.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/ScanFixture.h"
#include "qnworld/qns/QNModelProfiler.h"
#include "qnworld/qnstandin/ScanData.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace {

using hosttest::makeScan;
using hosttest::readerOf;
using qnworld::standin::ScanData;

TEST(ScanDataRecords, AllocateSizesEverythingFromTheDescription) {
    ScanData scan;
    scan.description.lineCount = 3;
    scan.description.pixelsPerLine = 4;
    scan.description.lineRecordSize = 10;
    scan.allocate(true, true);
    // 3 lines of 10 record bytes give 30, and 3 lines of 4 points give 12 for each measurement
    // array. Range needs no flag; the two flags are for intensity and colour.
    EXPECT_EQ(scan.lineRecords.size(), 30u);
    EXPECT_EQ(scan.range.size(), 12u);
    EXPECT_EQ(scan.intensity.size(), 12u);
    EXPECT_EQ(scan.colour.size(), 12u);
    scan.allocate(false, false);  // drops the optional arrays again
    EXPECT_EQ(scan.intensity.size(), 0u);
    EXPECT_EQ(scan.colour.size(), 0u);
    // A negative line count has to count as no lines; converted to an unsigned size it would ask
    // for a huge allocation.
    scan.description.lineCount = -2;
    scan.allocate(true, false);
    EXPECT_TRUE(scan.lineRecords.empty());
    EXPECT_TRUE(scan.range.empty());
}

TEST(ScanDataRecords, RecordOfIsNullOutsideTheRecords) {
    ScanData scan = makeScan(3, 1);
    EXPECT_EQ(scan.recordOf(0), scan.lineRecords.data());
    EXPECT_EQ(scan.recordOf(2), scan.lineRecords.data() + 144);
    EXPECT_EQ(scan.recordOf(-1), nullptr);
    EXPECT_EQ(scan.recordOf(3), nullptr);
    // Record 1 ends at 144 and still fits, but record 2 would run to 3 * 72 = 216; a record that
    // only begins inside the buffer doesn't count.
    scan.lineRecords.resize(200);  // the last record is cut short
    EXPECT_EQ(scan.recordOf(2), nullptr);
    EXPECT_NE(scan.recordOf(1), nullptr);
}

TEST(ScanDataRecords, FieldAccessIsLittleEndianAndBounded) {
    std::uint8_t bytes[8] = {};
    qnworld::standin::putU32(bytes, 8, 2, 0x11223344u);
    EXPECT_EQ((std::vector<int>(bytes, bytes + 8)),
              (std::vector<int>{0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0}));
    EXPECT_EQ(qnworld::standin::getU32(bytes, 8, 2), 0x11223344u);
    // Overlaps the field written at 2 and leaves FE FF FF FF in bytes 4 to 7, which the last check
    // reads back as unsigned.
    qnworld::standin::putI32(bytes, 8, 4, -2);
    EXPECT_EQ(qnworld::standin::getI32(bytes, 8, 4), -2);
    struct Case {
        std::int32_t size;
        int offset;
    };
    // A field fits when offset >= 0 and offset + 4 <= size: offset 5 of 8 would end at 9, and a
    // size of 3 holds no field at all. A refused write leaves every byte alone and a refused read
    // gives 0.
    for (const Case c : {Case{8, 5}, Case{8, -1}, Case{3, 0}, Case{-4, 0}, Case{8, 1 << 30}}) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.offset));
        std::uint8_t probe[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        qnworld::standin::putU32(probe, c.size, c.offset, 0xFFFFFFFFu);
        EXPECT_EQ((std::vector<int>(probe, probe + 8)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(qnworld::standin::getU32(probe, c.size, c.offset), 0u);
    }
    EXPECT_EQ(qnworld::standin::getU32(nullptr, 8, 0), 0u);
    qnworld::standin::putU32(nullptr, 8, 0, 1);                     // does nothing, does not crash
    EXPECT_EQ(qnworld::standin::getU32(bytes, 8, 4), 0xFFFFFFFEu);  // field ending at the last byte
}

TEST(MakeReader, RejectsInconsistentDataNamingTheProblem) {
    struct Case {
        const char* name;
        std::function<void(ScanData&)> spoil;
        const char* mention;
    };
    // Each case spoils a scan of 2 lines and 3 points, which has 2 * 72 = 144 record bytes and 6
    // range values. The model case differs from an accepted name only in letter case, so names
    // have to match exactly.
    const std::vector<Case> cases = {
        {"records short", [](ScanData& s) { s.lineRecords.pop_back(); }, "lineRecords holds 143"},
        {"records long", [](ScanData& s) { s.lineRecords.push_back(0); }, "expected 144"},
        {"range partial", [](ScanData& s) { s.range.pop_back(); }, "range holds 5"},
        {"intensity partial", [](ScanData& s) { s.intensity.assign(2, 0.0f); }, "intensity"},
        {"colour long", [](ScanData& s) { s.colour.assign(7, QNrgb{}); }, "colour holds 7"},
        {"negative lines", [](ScanData& s) { s.description.lineCount = -1; }, "negative"},
        {"negative record", [](ScanData& s) { s.description.lineRecordSize = -72; }, "negative"},
        {"model", [](ScanData& s) { s.modelName = "Orvex 7311 profilermode enc"; }, "model name"},
        {"parts sum",
         [](ScanData& s) {
             s.parts = {{"a.qns", 1}};
         },
         "hold 1 lines"},
        {"part count",
         [](ScanData& s) {
             // The counts add up to 3 - 1 = 2, the right total, so only a check on each part's own
             // count catches this.
             s.parts = {{"a.qns", 3}, {"b.qns", -1}};
         },
         "part 1"},
        {"part name",
         [](ScanData& s) {
             s.parts = {{"", 2}};
         },
         "no file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanData scan = makeScan(2, 3);
        c.spoil(scan);
        std::string error;
        EXPECT_EQ(qnworld::standin::makeReader(std::move(scan), u"/x/bad.qns", error), nullptr);
        EXPECT_NE(error.find("/x/bad.qns"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
}

TEST(MakeReader, TakesDescriptionHeaderModelAndName) {
    ScanData scan = makeScan(2, 3);
    // The 7F in the top byte must not show up in scannerType(), which gives 0x72 below.
    scan.description.typeWord = 0x7F000072u;
    scan.description.infoWord = 5;
    scan.description.acquisitionMode = 115;
    scan.header.SetLong(18, 2);
    scan.modelName = qnworld::standin::kProfilerEncModelName;
    scan.model = {0.1, 0.2, 0.3};
    auto reader = readerOf(std::move(scan), u"/d/\u00e9t\u00e9.qns");
    EXPECT_EQ(reader->scanInfo.scannerType(), 0x72u);
    EXPECT_EQ(reader->scanInfo.lineRecordSize, 72);
    EXPECT_EQ(reader->scanInfo.infoWord, 5);
    EXPECT_EQ(reader->acquisitionMode, 115);
    ASSERT_NE(reader->header, nullptr);
    EXPECT_EQ(reader->header->GetLong(18, 0), 2);
    EXPECT_EQ(QNWideString(reader->CurrentFileNameW()), u"/d/\u00e9t\u00e9.qns");
    // The model name decides the class of the reader's model, and the third model value arrives as
    // its way step.
    auto* model = dynamic_cast<QNModel7311ProfilerEnc*>(reader->model);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->modelName(), "Orvex 7311 Profilermode enc");
    EXPECT_DOUBLE_EQ(model->wayStep(), 0.3);

    ScanData plain = makeScan(1, 1);
    // Without this flag the reader's header is null rather than empty.
    plain.hasHeader = false;
    auto second = readerOf(std::move(plain));
    EXPECT_EQ(second->header, nullptr);
    EXPECT_EQ(dynamic_cast<QNModel7311ProfilerEnc*>(second->model), nullptr);
    EXPECT_STREQ(second->model->modelName(), "Profiler");
}

// With no parts listed, the reader gets one entry made from its own file name and the full line
// count; end is one past the last part.
TEST(MakeReader, SinglePartScanIsOnePartCoveringEveryLine) {
    auto reader = readerOf(makeScan(4, 1), u"/data/run/scan.qns");
    const QNScanParts& parts = reader->scanParts;
    EXPECT_EQ(parts.first, 0);
    EXPECT_EQ(parts.end, 1);
    ASSERT_EQ(parts.parts.size(), 1u);
    EXPECT_EQ(QNWideString(parts.parts[0].fileName.w_str()), u"/data/run/scan.qns");
    EXPECT_EQ(parts.parts[0].firstLine, 0);
    EXPECT_EQ(parts.parts[0].lineCount, 4);
}

TEST(MakeReader, PartFileNamesLieInTheReadersFolder) {
    struct Case {
        QNWideString readerName;
        const char* expectedFirst;
    };
    const Case cases[] = {
        {u"/data/run/scan.qns", "/data/run/scan-1.qns"},
        {u"scan.qns", "scan-1.qns"},
        {u"/scan.qns", "/scan-1.qns"},
    };
    for (const Case& c : cases) {
        ScanData scan = makeScan(5, 1);
        scan.parts = {{"scan-1.qns", 2}, {"sub/scan-2.qns", 0}, {"scan-3.qns", 3}};
        auto reader = readerOf(std::move(scan), c.readerName);
        const QNScanParts& parts = reader->scanParts;
        ASSERT_EQ(parts.end, 3);
        EXPECT_EQ(parts.first, 0);
        EXPECT_STREQ(parts.parts[0].fileName.c_str(), c.expectedFirst);
        // Keeps the characters before scan-1 as the folder: 10 for /data/run/, 1 for /, and none
        // when the reader's name has no folder.
        const std::string folder(c.expectedFirst, std::string(c.expectedFirst).rfind("scan-1"));
        EXPECT_EQ(parts.parts[1].fileName.c_str(), folder + "sub/scan-2.qns");
        EXPECT_EQ(parts.parts[2].fileName.c_str(), folder + "scan-3.qns");
        EXPECT_EQ((std::vector<int>{parts.parts[0].firstLine, parts.parts[1].firstLine,
                                    parts.parts[2].firstLine}),
                  (std::vector<int>{0, 2, 2}));
        EXPECT_EQ(parts.parts[2].lineCount, 3);
    }
}

}  // namespace
