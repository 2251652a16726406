/*
 * Drives a line-by-line reader over small in-memory scans and checks what each move, point query
 * and hook call leaves behind. A test builds a scan with makeScan or ScanBuilder, gives it to
 * readerOf, moves with SkipTo or advanceLines and then asks for points of the line it stands on.
 * Hooks write into a HookLog, whose event strings are compared as one list, so the order and
 * number of calls count as much as their values. The remaining tests cover the look-ahead record
 * in nextLineAccess, the fallbacks used without hooks, and the ownership of attached objects.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScanFixture.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanData.h"

namespace {

using hosttest::makeScan;
using hosttest::readerOf;
using qnworld::standin::getU32;
using qnworld::standin::record::kTimeStamp;

// What the hooks saw, in call order.
struct HookLog {
    std::vector<std::string> events;
    bool coordinateResult = true;
    bool colourResult = true;
};

// Writes down the line from three sources: the argument, the reader's own position and the current
// access. Equal numbers in one event show that the move was complete when the hook was called.
void lineHook(QNSLinebyline* reader, void* context, std::int32_t line) {
    auto* log = static_cast<HookLog*>(context);
    // The accesses are filled before the hook runs.
    log->events.push_back("line " + std::to_string(line) + " current " +
                          std::to_string(reader->CurrentLine()) + " access " +
                          std::to_string(reader->lineAccess->line));
}

// Answers with the fixed point 1, 2, 3, which shows in the caller's x, y and z that the hook's
// output was used. The return value comes from the log, so a test can make the hook refuse a
// point.
bool coordinateHook(QNSLinebyline* reader, QNLineAccess* access, void* context, std::int32_t pixel,
                    double range, double* x, double* y, double* z) {
    auto* log = static_cast<HookLog*>(context);
    EXPECT_EQ(access, reader->lineAccess);
    EXPECT_EQ(reader->CurrentPixel(), pixel);
    EXPECT_EQ(access->pixel, pixel);
    log->events.push_back("xyz " + std::to_string(pixel) + " " + std::to_string(range));
    *x = 1.0;
    *y = 2.0;
    *z = 3.0;
    return log->coordinateResult;
}

// Logs red as it arrives and then changes only green. A test can thus tell the colour passed in,
// still visible in red and blue, from what the hook wrote.
bool colourHook(QNSLinebyline* reader, void* context, QNrgb* rgb) {
    auto* log = static_cast<HookLog*>(context);
    log->events.push_back("rgb " + std::to_string(reader->CurrentPixel()) + " " +
                          std::to_string(rgb->red));
    rgb->green = 77;
    return log->colourResult;
}

// The reader keeps the address of the log as the hooks' context, so the log has to stay alive for
// as long as moves and point queries are made.
void installHooks(QNSLinebyline& reader, HookLog& log) {
    reader.lineHook = {&log, &lineHook};
    reader.coordinateHook = {&log, &coordinateHook};
    reader.colourHook = {&log, &colourHook};
}

// Before the first move both accesses already exist but hold no record, so they may be
// dereferenced while their lineRecord is null. Point queries and Set fail until a move has
// succeeded, even for pixel 0, which the scan does have.
TEST(LinebylineMoves, NewReaderStandsOnNoLine) {
    auto reader = readerOf(makeScan(3, 4));
    EXPECT_EQ(reader->CurrentLine(), -1);
    EXPECT_EQ(reader->CurrentPixel(), 0);
    EXPECT_EQ(reader->Lines(), 3);
    EXPECT_EQ(reader->Pixel(), 4);
    EXPECT_EQ(reader->lineAccess->lineRecord, nullptr);
    EXPECT_EQ(reader->nextLineAccess->lineRecord, nullptr);
    EXPECT_EQ(reader->lineAccess->lineValue(), 0);
    double x = 0, y = 0, z = 0;
    EXPECT_FALSE(reader->GetXYZ(0, x, y, z));
    QNrgb rgb;
    EXPECT_FALSE(reader->GetRGB(0, rgb));
    EXPECT_FALSE(reader->Set(0, 0));
}

TEST(LinebylineMoves, TargetsOutsideTheScanGiveMinusOneAndChangeNothing) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t start;  // line moved to first (-1: none)
        std::int32_t arg;
        bool relative;
        bool viaAdvance;
    };
    const Case cases[] = {
        {-1, -1, false, false}, {-1, 5, false, false},  {2, 5, false, false},
        {4, 1, true, false},    {4, 1, false, true},    {0, -1, true, true},
        {2, -3, true, false},   {3, kMax, true, true},  {3, kMin, true, false},
        {-1, 0, true, true},    {-1, kMin, true, true}, {1, 4, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + " arg " + std::to_string(c.arg));
        auto reader = readerOf(makeScan(5, 2));
        // Choosing pixel 1 makes a wrongful reset visible: a refused move that still set the pixel
        // to 0 would otherwise go unnoticed.
        if (c.start >= 0) {
            ASSERT_EQ(reader->SkipTo(c.start, false), c.start);
            ASSERT_TRUE(reader->Set(1, 0));
        }
        // Hooks go in after the preparing move, so the log stays empty unless the refused move
        // itself calls one.
        HookLog log;
        installHooks(*reader, log);
        const std::uint8_t* record = reader->lineAccess->lineRecord;
        const std::uint8_t* next = reader->nextLineAccess->lineRecord;
        const std::int32_t result =
            c.viaAdvance ? reader->advanceLines(c.arg) : reader->SkipTo(c.arg, c.relative);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(reader->CurrentLine(), c.start);
        EXPECT_EQ(reader->CurrentPixel(), c.start >= 0 ? 1 : 0);
        EXPECT_EQ(reader->lineAccess->lineRecord, record);
        EXPECT_EQ(reader->nextLineAccess->lineRecord, next);
        EXPECT_TRUE(log.events.empty());
    }
}

// With no lines, neither the absolute target 0 nor the step from -1 to 0 is valid, though that
// same step works on a scan that has lines.
TEST(LinebylineMoves, EmptyScanHasNoLineToMoveTo) {
    auto reader = readerOf(makeScan(0, 3));
    EXPECT_EQ(reader->SkipTo(0, false), -1);
    EXPECT_EQ(reader->advanceLines(1), -1);
    EXPECT_EQ(reader->CurrentLine(), -1);
}

TEST(LinebylineMoves, RelativeMovesCountFromTheCurrentLine) {
    auto reader = readerOf(makeScan(6, 2));
    EXPECT_EQ(reader->advanceLines(1), 0);  // from no line onto the first
    EXPECT_EQ(reader->advanceLines(3), 3);
    EXPECT_EQ(reader->SkipTo(-2, true), 1);
    EXPECT_EQ(reader->advanceLines(-1), 0);
    EXPECT_EQ(reader->SkipTo(5, false), 5);
    EXPECT_EQ(reader->lineAccess->line, 5);
    EXPECT_EQ(reader->lineAccess->lineRecord[0], 6);
}

TEST(LinebylineHooks, LineHookRunsOnEveryMoveIncludingOntoTheSameLine) {
    auto reader = readerOf(makeScan(3, 2));
    HookLog log;
    installHooks(*reader, log);
    reader->SkipTo(0, false);
    reader->advanceLines(1);
    reader->advanceLines(0);
    reader->SkipTo(1, false);
    reader->advanceLines(5);  // fails: no hook
    reader->SkipTo(0, true);
    reader->advanceLines(1);
    const std::vector<std::string> expected = {
        "line 0 current 0 access 0", "line 1 current 1 access 1", "line 1 current 1 access 1",
        "line 1 current 1 access 1", "line 1 current 1 access 1", "line 2 current 2 access 2",
    };
    EXPECT_EQ(log.events, expected);
}

TEST(LinebylineHooks, CoordinateAndColourHooksGetThePointAndDecideTheResult) {
    qnworld::standin::ScanData scan = makeScan(2, 3);
    scan.colour.assign(6, QNrgb{10, 20, 30});
    scan.colour[4] = QNrgb{40, 50, 60};
    auto reader = readerOf(std::move(scan));
    HookLog log;
    installHooks(*reader, log);
    ASSERT_EQ(reader->SkipTo(1, false), 1);
    double x = 0, y = 0, z = 0;
    EXPECT_TRUE(reader->GetXYZ(2, x, y, z));
    EXPECT_EQ((std::vector<double>{x, y, z}), (std::vector<double>{1.0, 2.0, 3.0}));
    QNrgb rgb;
    EXPECT_TRUE(reader->GetRGB(1, rgb));
    EXPECT_EQ(rgb.red, 40);
    EXPECT_EQ(rgb.green, 77);
    EXPECT_EQ(rgb.blue, 60);
    // The hooks still run and are logged when they return false; only the result of GetXYZ and
    // GetRGB changes.
    log.coordinateResult = false;
    log.colourResult = false;
    EXPECT_FALSE(reader->GetXYZ(0, x, y, z));
    EXPECT_FALSE(reader->GetRGB(0, rgb));
    EXPECT_FALSE(reader->GetXYZ(3, x, y, z));  // no such point: no hook call
    const std::vector<std::string> expected = {
        "line 1 current 1 access 1",
        "xyz 2 " + std::to_string(double(2.0f + 0.2f)),
        "rgb 1 40",
        "xyz 0 " + std::to_string(2.0),
        "rgb 0 10",
    };
    EXPECT_EQ(log.events, expected);
}

// A scan may lack ranges altogether. The hook is then still called, with range 0, and its result
// still decides whether the point counts.
TEST(LinebylineHooks, CoordinateHookGetsZeroRangeWithoutRanges) {
    qnworld::standin::ScanData scan = makeScan(1, 2);
    scan.range.clear();
    auto reader = readerOf(std::move(scan));
    HookLog log;
    installHooks(*reader, log);
    reader->SkipTo(0, false);
    double x = 0, y = 0, z = 0;
    EXPECT_TRUE(reader->GetXYZ(1, x, y, z));
    EXPECT_EQ(log.events.back(), "xyz 1 " + std::to_string(0.0));
}

// Past the last line the stamp continues by the last difference: 1250 + (1250 - 1100) = 1400. The
// sum is taken modulo 2^32, so 0xFFFFFF80 + 0x80 gives 0. A single line offers no difference, and
// its stamp is repeated.
TEST(LinebylineNextLine, HoldsTheFollowingLineThenAnExtrapolatedRecord) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> stamps;
        std::uint32_t pastLast;
    };
    const Case cases[] = {
        {"steady", {1000, 1100, 1250}, 1400},
        {"wraps", {0xFFFFFE00u, 0xFFFFFF00u, 0xFFFFFF80u}, 0x00000000u},
        {"one line", {4242}, 4242},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = static_cast<std::int32_t>(c.stamps.size());
        qnworld::standin::ScanData scan = makeScan(lines, 2, c.stamps);
        // The last record is copied now because the scan is moved into the reader two statements
        // later.
        std::vector<std::uint8_t> lastRecord(scan.recordOf(lines - 1),
                                             scan.recordOf(lines - 1) + 72);
        auto reader = readerOf(std::move(scan));
        for (std::int32_t line = 0; line + 1 < lines; ++line) {
            ASSERT_EQ(reader->SkipTo(line, false), line);
            EXPECT_EQ(reader->nextLineAccess->line, line + 1);
            // The marker byte is the line number plus 1, so the record of line + 1 starts with
            // line + 2.
            EXPECT_EQ(reader->nextLineAccess->lineRecord[0], line + 2);
            EXPECT_EQ(getU32(reader->nextLineAccess->lineRecord, 72, kTimeStamp),
                      c.stamps[line + 1]);
        }
        ASSERT_EQ(reader->SkipTo(lines - 1, false), lines - 1);
        const QNLineAccess& next = *reader->nextLineAccess;
        ASSERT_NE(next.lineRecord, nullptr);
        ASSERT_EQ(next.recordSize, 72);
        EXPECT_EQ(next.line, lines);
        EXPECT_EQ(getU32(next.lineRecord, 72, kTimeStamp), c.pastLast);
        // Putting the last real stamp back into a copy lets one comparison cover the other bytes
        // of the 72-byte record.
        std::vector<std::uint8_t> copy(next.lineRecord, next.lineRecord + 72);
        qnworld::standin::putU32(copy.data(), 72, kTimeStamp, c.stamps.back());
        EXPECT_EQ(copy, lastRecord);  // everything else is the last record
        // The extrapolated line has a record but no points, so code that looks ahead must not read
        // ranges from it.
        EXPECT_EQ(next.range, nullptr);
        EXPECT_EQ(next.pixels, 0);
        // The real last record is left as it was.
        EXPECT_EQ(getU32(reader->lineAccess->lineRecord, 72, kTimeStamp), c.stamps.back());
    }
}

// The stamp takes bytes 28 to 31, so a 30-byte record holds only half of it. The copy past the
// last line must then keep byte 29 as it is, and lineValue gives 0 instead of reading beyond the
// record.
TEST(LinebylineNextLine, ShortRecordsAreCopiedWithoutTouchingTheStamp) {
    auto reader = readerOf(testsupport::ScanBuilder(2, 1)
                               .recordSize(30)  // ends inside the time stamp
                               .records([](std::int32_t line, std::uint8_t* record, std::int32_t) {
                                   if (line == 1) record[29] = 9;
                               })
                               .build());
    reader->SkipTo(1, false);
    ASSERT_EQ(reader->nextLineAccess->recordSize, 30);
    EXPECT_EQ(reader->nextLineAccess->lineRecord[29], 9);
    EXPECT_EQ(reader->lineAccess->lineValue(), 0);
}

// Moves depend on the line count, not on records: both lines can be reached, and no record is made
// up past the last one either.
TEST(LinebylineNextLine, ScanWithoutRecordsHasNoRecordAnywhere) {
    auto reader = readerOf(testsupport::ScanBuilder(2, 1).recordSize(0).build());
    for (std::int32_t line : {0, 1}) {
        ASSERT_EQ(reader->SkipTo(line, false), line);
        EXPECT_EQ(reader->lineAccess->lineRecord, nullptr);
        EXPECT_EQ(reader->lineAccess->recordSize, 0);
        EXPECT_EQ(reader->nextLineAccess->lineRecord, nullptr);
    }
}

// The model point is (0, my, mz). The rotation's first row turns it into x = -my + 10 and the
// second into y = 0 + 20, while z only gains 30. A transposed matrix would flip the sign of my and
// put it into y.
TEST(LinebylineCoordinates, WithoutHookTheRegistrationIsAppliedToTheModelPoint) {
    qnworld::standin::ScanData scan = makeScan(3, 4);
    scan.model = {0.25, 0.5, 0.1};
    // Rotation of 90 degrees about z, then a shift.
    const double reg[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    std::copy(reg, reg + 16, scan.registration);
    auto reader = readerOf(std::move(scan));
    ASSERT_EQ(reader->SkipTo(2, false), 2);
    for (std::int32_t pixel = 0; pixel < 4; ++pixel) {
        SCOPED_TRACE(pixel);
        const double r = 3.0f + pixel / 10.0f;
        const double a = 0.25 + 0.5 * pixel;
        const double my = r * std::cos(a);
        const double mz = r * std::sin(a);
        double x = -5, y = -5, z = -5;
        ASSERT_TRUE(reader->GetXYZ(pixel, x, y, z));
        EXPECT_NEAR(x, -my + 10, 1e-12);
        EXPECT_NEAR(y, 0 + 20, 1e-12);
        EXPECT_NEAR(z, mz + 30, 1e-12);
        EXPECT_EQ(reader->CurrentPixel(), pixel);
    }
}

// The flag starts with the scan's wayMode and can then be switched on the reader; a scan from
// makeScan starts with it off.
TEST(LinebylineCoordinates, WayModeIsAFlagOfTheReader) {
    qnworld::standin::ScanData scan = makeScan(2, 1);
    scan.wayMode = true;
    auto reader = readerOf(std::move(scan));
    EXPECT_TRUE(reader->IsWayModeEnabled());
    reader->EnableWayMode(false);
    EXPECT_FALSE(reader->IsWayModeEnabled());
    reader->EnableWayMode(true);
    EXPECT_TRUE(reader->IsWayModeEnabled());
    EXPECT_FALSE(readerOf(makeScan(1, 1))->IsWayModeEnabled());
}

// Pixels 0 to 2 exist. A refused Set keeps the earlier choice, and a successful move puts both the
// reader's pixel and that of the access back to 0.
TEST(LinebylinePoints, SetChoosesAPointOfTheCurrentLineAndAMoveResetsIt) {
    auto reader = readerOf(makeScan(2, 3));
    reader->SkipTo(0, false);
    EXPECT_TRUE(reader->Set(2, 0));
    EXPECT_EQ(reader->CurrentPixel(), 2);
    EXPECT_EQ(reader->lineAccess->pixel, 2);
    EXPECT_FALSE(reader->Set(3, 0));
    EXPECT_FALSE(reader->Set(-1, 0));
    EXPECT_FALSE(reader->Set(0, 1));  // only echo 0 exists
    EXPECT_EQ(reader->CurrentPixel(), 2);
    reader->advanceLines(1);
    EXPECT_EQ(reader->CurrentPixel(), 0);
    EXPECT_EQ(reader->lineAccess->pixel, 0);
}

// Without colours, intensity becomes grey, scaled by 255 and rounded: 0.5 gives 127.5 and so 128.
// Values outside 0 to 1 are clamped, so 1.5 gives 255 and -0.25 gives 0.
TEST(LinebylinePoints, ColourComesFromColoursElseFromIntensity) {
    qnworld::standin::ScanData scan = makeScan(1, 5);
    scan.allocate(true, false);
    const float intensities[5] = {0.0f, 0.5f, 1.0f, 1.5f, -0.25f};
    const std::uint8_t grey[5] = {0, 128, 255, 255, 0};
    std::copy(intensities, intensities + 5, scan.intensity.begin());
    auto reader = readerOf(std::move(scan));
    reader->SkipTo(0, false);
    for (std::int32_t pixel = 0; pixel < 5; ++pixel) {
        QNrgb rgb;
        ASSERT_TRUE(reader->GetRGB(pixel, rgb));
        EXPECT_EQ(rgb.red, grey[pixel]) << pixel;
        EXPECT_EQ(rgb.green, grey[pixel]) << pixel;
        EXPECT_EQ(rgb.blue, grey[pixel]) << pixel;
    }
}

// Counts its own destruction into a shared log.
class Tracked : public QNBase {
public:
    Tracked(std::vector<int>& deleted, int id) : deleted_(deleted), id_(id) {}
    ~Tracked() override { deleted_.push_back(id_); }

private:
    // Held by reference, so the vector must outlive the object; the test declares it outside the
    // block that holds the reader.
    std::vector<int>& deleted_;
    int id_;
};

// addObj takes ownership, so the test never deletes the objects itself. Adding the first one again
// succeeds without a second entry, which would otherwise mean deleting it twice, and a null
// pointer is refused.
TEST(LinebylineObjects, AttachedObjectsAreDeletedWithTheReaderLastAddedFirst) {
    std::vector<int> deleted;
    {
        auto reader = readerOf(makeScan(1, 1));
        auto* first = new Tracked(deleted, 1);
        EXPECT_TRUE(reader->addObj(first));
        EXPECT_TRUE(reader->addObj(new Tracked(deleted, 2)));
        EXPECT_TRUE(reader->addObj(new Tracked(deleted, 3)));
        EXPECT_TRUE(reader->addObj(first));  // already owned: kept once
        EXPECT_FALSE(reader->addObj(nullptr));
        ASSERT_EQ(reader->attachedObjects.size(), 3u);
        EXPECT_EQ(reader->attachedObjects[0], first);
        // Tracked does not override className, so the base name comes back.
        EXPECT_STREQ(reader->attachedObjects[0]->className(), "QNBase");
        EXPECT_TRUE(deleted.empty());
    }
    EXPECT_EQ(deleted, (std::vector<int>{3, 2, 1}));
}

// The kind is compared as an exact string: another case or a trailing blank does not match, and
// null gives false.
TEST(LinebylineObjects, BaseClassNameAndKind) {
    QNBase base;
    EXPECT_STREQ(base.className(), "QNBase");
    EXPECT_TRUE(base.isKindOf("QNBase"));
    EXPECT_FALSE(base.isKindOf("qnbase"));
    EXPECT_FALSE(base.isKindOf("QNBase "));
    EXPECT_FALSE(base.isKindOf(nullptr));
}

}  // namespace
