/*
 * Checks what the line hook decodes from a line's record and how it guards against short or
 * missing records. SkipTo makes the reader call the hook, which stores the line's index, record
 * pointer and decoded fields in the world, where the coordinate hook finds them. Two limits work
 * together: the world's lineRecordSize decides which optional fields are wanted, and the record's
 * real size decides whether their bytes exist.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "InstalledWorld.h"
#include "PluginScan.h"
#include "qnworld/plugin/DynamicWorld.h"

namespace {

using plugintest::makeScan;

// Every byte of the two patterns is different, so a read at a wrong offset or a swap of the two
// fields cannot pass unnoticed.
constexpr std::uint64_t kBits56 = 0x0807060504030201ull;
constexpr std::uint64_t kBits64 = 0x1817161514131211ull;

// Writes the fields the line hook decodes into line 0, as far as they fit:
// -5 at offset 10, -7 at 11, 1000 at 48, two bit patterns at 56 and 64.
void writeFields(qnworld::standin::ScanData& scan) {
    const std::int32_t size = scan.description.lineRecordSize;
    std::uint8_t* record = scan.recordOf(0);
    // 0xFB is -5 and 0xF9 is -7 as signed bytes; read as unsigned they would give 251 and 249.
    if (size > 10) record[10] = 0xFB;
    if (size > 11) record[11] = 0xF9;
    qnworld::standin::putI32(record, size, 48, 1000);
    if (size >= 64) std::memcpy(record + 56, &kBits56, 8);
    if (size >= 72) std::memcpy(record + 64, &kBits64, 8);
}

// A record size and the fields expected from it. The byte at offset 11 needs no flag, as it is
// decoded at each size listed.
struct RecordCase {
    std::int32_t size;
    bool value10Read;
    bool values56And64Read;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << "record of " << c.size << " bytes"; }

class RecordSize : public plugintest::InstalledWorld,
                   public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordSize, DecodesTheFieldsTheRecordSizeAllows) {
    const RecordCase& c = GetParam();
    qnworld::standin::ScanData scan = makeScan(c.size);
    writeFields(scan);
    ASSERT_TRUE(install(std::move(scan)));
    ASSERT_EQ(reader->SkipTo(0, false), 0);

    EXPECT_EQ(world->lineIndex, 0);
    EXPECT_EQ(world->lineRecord, reader->lineAccess->lineRecord);
    EXPECT_EQ(world->recordValue11, -7);
    // The byte is scaled by 1/10000, so -5 gives -0.0005. The high part is what sign extension
    // leaves above the low byte: -1 for a negative byte, hence -0.0001, and 0 for a positive one.
    EXPECT_EQ(world->recordValue10, c.value10Read ? -5 / 10000.0 : 0.0);
    EXPECT_EQ(world->recordValue10High, c.value10Read ? -1 / 10000.0 : 0.0);
    EXPECT_EQ(world->recordValue56, c.values56And64Read ? kBits56 : 0u);
    EXPECT_EQ(world->recordValue64, c.values56And64Read ? kBits64 : 0u);
}

// The pairs 43/44 and 71/72 sit on either side of the two limits. Offset 10 lies inside a 12-byte
// record and is still not decoded below 44 bytes; likewise, offset 56 fits into 71 bytes but waits
// for 72.
INSTANTIATE_TEST_SUITE_P(Sizes, RecordSize,
                         ::testing::Values(RecordCase{12, false, false},
                                           RecordCase{43, false, false},
                                           RecordCase{44, true, false}, RecordCase{60, true, false},
                                           RecordCase{71, true, false}, RecordCase{72, true, true},
                                           RecordCase{80, true, true}));

class LineHook : public plugintest::InstalledWorld {};

TEST_F(LineHook, PositiveByteAtOffset10HasNoHighPart) {
    qnworld::standin::ScanData scan = makeScan(44);
    scan.recordOf(0)[10] = 25;
    ASSERT_TRUE(install(std::move(scan)));
    ASSERT_EQ(reader->SkipTo(0, false), 0);
    EXPECT_EQ(world->recordValue10, 25 / 10000.0);
    EXPECT_EQ(world->recordValue10High, 0.0);
}

// Records are stored back to back, so a read past line 0's record would see
// line 1's filler (0x31) instead of 0.
TEST_F(LineHook, FieldsOutsideTheRecordReadAsZeroWhateverTheMembersSay) {
    struct Case {
        std::int32_t size;
        std::int32_t claimedSize;  // written into the member after installing
    };
    // Each size cuts off something the claimed size promises: 11 ends before offset 11, 43 before
    // the count at 48 to 51, 63 one byte short of the field at 56, and 71 one byte short of the
    // field at 64.
    for (const Case c : {Case{11, 72}, Case{43, 72}, Case{63, 72}, Case{71, 80}}) {
        qnworld::standin::ScanData scan = makeScan(c.size);
        // Divisor and factor 1 switch the encoder on; otherwise the count would not be decoded and
        // its 0 would prove nothing.
        scan.header.SetLong(23100, 1);
        scan.header.SetDouble(23101, 1.0);
        ASSERT_TRUE(install(std::move(scan)));
        // Has to follow the install, whose header read sets this member to the real size.
        world->lineRecordSize = c.claimedSize;
        ASSERT_EQ(reader->SkipTo(0, false), 0);

        SCOPED_TRACE(c.size);
        EXPECT_EQ(world->recordValue11, c.size > 11 ? 0x30 : 0);
        EXPECT_EQ(world->recordValue10, c.size > 10 ? 0x30 / 10000.0 : 0.0);
        EXPECT_EQ(world->encoderCount, c.size >= 52 ? 0x30303030 : 0);
        EXPECT_EQ(world->recordValue56, c.size >= 64 ? 0x3030303030303030u : 0u);
        // Zero in each case, since even the longest record, 71 bytes, ends before offset 72.
        EXPECT_EQ(world->recordValue64, 0u);
    }
}

TEST_F(LineHook, LineWithoutRecordKeepsTheLastLinesValues) {
    qnworld::standin::ScanData scan = makeScan(72);
    writeFields(scan);
    ASSERT_TRUE(install(std::move(scan)));
    ASSERT_EQ(reader->SkipTo(0, false), 0);

    reader->lineAccess->lineRecord = nullptr;
    reader->lineHook.function(reader.get(), reader->lineHook.context, 5);
    EXPECT_EQ(world->lineIndex, 5);
    EXPECT_EQ(world->lineRecord, nullptr);
    EXPECT_EQ(world->recordValue11, -7);
    EXPECT_EQ(world->recordValue56, kBits56);

    double x = 0.0, y = 0.0, z = 0.0;
    // The false result is how a caller learns that the line had no record; the output alone does
    // not show it.
    EXPECT_FALSE(reader->coordinateHook.function(
        reader.get(), reader->lineAccess, reader->coordinateHook.context, 0, 2.0, &x, &y, &z));
    EXPECT_DOUBLE_EQ(y, 2.0);  // the model's point is written all the same
}

struct EncoderCase {
    std::int32_t count;
    double distance;
};

TEST_F(LineHook, EncoderDistanceIsCountOverDivisorTimesFactor) {
    // Worked with divisor 200 and factor 0.5: 1000 / 200 * 0.5 = 2.5 and -40 / 200 * 0.5 = -0.1.
    // The negative count shows that the field is signed, and the division must not be done in
    // integers, or -40 would give 0.
    const EncoderCase cases[] = {{1000, 2.5}, {-40, -0.1}, {0, 0.0}};
    qnworld::standin::ScanData scan = makeScan(72, 3);
    scan.header.SetLong(23100, 200);
    scan.header.SetDouble(23101, 0.5);
    for (std::int32_t line = 0; line < 3; ++line) {
        qnworld::standin::putI32(scan.recordOf(line), 72, 48, cases[line].count);
    }
    ASSERT_TRUE(install(std::move(scan)));
    ASSERT_TRUE(world->useEncoderDistance);

    for (std::int32_t line = 0; line < 3; ++line) {
        ASSERT_EQ(reader->SkipTo(line, false), line);
        EXPECT_EQ(world->encoderCount, cases[line].count);
        EXPECT_DOUBLE_EQ(world->encoderDistance, cases[line].distance);
    }
}

TEST_F(LineHook, EncoderCountIsLeftAloneWhileTheEncoderIsOff) {
    qnworld::standin::ScanData scan = makeScan(72);
    scan.header.SetLong(23100, 200);  // no factor: the encoder stays off
    qnworld::standin::putI32(scan.recordOf(0), 72, 48, 1000);
    ASSERT_TRUE(install(std::move(scan)));
    ASSERT_EQ(reader->SkipTo(0, false), 0);
    EXPECT_FALSE(world->useEncoderDistance);
    // The record holds 1000 at offset 48, so the 0 shows that the field was skipped, not that it
    // was empty.
    EXPECT_EQ(world->encoderCount, 0);
    EXPECT_EQ(world->encoderDistance, 0.0);
}

}  // namespace
