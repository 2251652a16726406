/*
 * Checks the two ways SyncDataTime ties scan time to sensor time, and the time it then gives a
 * point. The last constructor argument chooses the way: false compares the header's clock with the
 * sensor's, true looks for the first change of a counter in the line records. The constructor
 * moves the reader, so several tests also check the line it stops on. getTime works from the
 * reader's current point, so SkipTo and Set must come before it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SensorScan.h"
#include "sensors/SyncDataTime.h"

namespace {

using sensortest::openReader;
using sensortest::timedScan;

struct ClockCase {
    const char* name;
    bool withHeaderClock;
    std::int32_t scanH, scanM, scanS;
    std::int32_t h, m;
    double s;
    double offset;
};

TEST(SyncDataTimeClock, OffsetIsScanClockMinusSensorClock) {
    // In the second row 10:15:30 is 36930 s and 10:14:29.5 is 36869.5 s, which leaves 60.5 s. The
    // last row writes no clock into the header; that counts as zero, so the offset is minus the
    // sensor's 3723 s.
    const ClockCase cases[] = {
        {"quarter past", true, 10, 15, 30, 10, 0, 0.0, 930.0},
        {"fractional seconds", true, 10, 15, 30, 10, 14, 29.5, 60.5},
        {"no clock in header", false, 0, 0, 0, 1, 2, 3.0, -3723.0},
    };
    for (const ClockCase& c : cases) {
        auto scan = timedScan({1000, 1100}, 4).build();
        if (c.withHeaderClock) {
            // Entries 11333 to 11335 take the hour, minute and second. They must be set before
            // openReader takes the scan over.
            scan.header.SetLong(11333, c.scanH);
            scan.header.SetLong(11334, c.scanM);
            scan.header.SetLong(11335, c.scanS);
        }
        auto reader = openReader(std::move(scan));
        ASSERT_NE(reader, nullptr);
        SyncDataTime sync(reader.get(), c.h, c.m, c.s, false);
        EXPECT_DOUBLE_EQ(sync.getOffset(), c.offset) << c.name;
        EXPECT_EQ(sync.firstLineStamp, 1000u) << c.name;
        EXPECT_EQ(reader->CurrentLine(), 0) << c.name;
    }
}

TEST(SyncDataTimeClock, ReaderWithoutHeaderCountsClockAsZero) {
    auto scan = timedScan({5, 6}, 2).build();
    scan.hasHeader = false;
    auto reader = openReader(std::move(scan));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->header, nullptr);
    SyncDataTime sync(reader.get(), 0, 1, 0.5, false);
    EXPECT_DOUBLE_EQ(sync.getOffset(), -60.5);
}

TEST(SyncDataTimeGetTime, PointTimeFromLineStampsAndPixelShare) {
    auto scan = timedScan({100, 200, 300, 350}, 10).build();
    scan.header.SetLong(11335, 7);
    auto reader = openReader(std::move(scan));
    ASSERT_NE(reader, nullptr);
    SyncDataTime sync(reader.get(), 0, 0, 0.0, false);
    ASSERT_EQ(reader->SkipTo(2, false), 2);
    ASSERT_TRUE(reader->Set(4, 0));
    EXPECT_NEAR(sync.getTime(reader.get()), 0.22 + 7.0, 1e-12);
    EXPECT_NEAR(sync.lineStartTime, 0.2, 1e-12);
    EXPECT_NEAR(sync.pixelStep, 0.005, 1e-12);
    EXPECT_EQ(sync.cachedLine, 2);

    // Back to an earlier line: the cache follows that line's stamps.
    ASSERT_EQ(reader->SkipTo(0, false), 0);
    ASSERT_TRUE(reader->Set(5, 0));
    EXPECT_NEAR(sync.getTime(reader.get()), 0.05 + 7.0, 1e-12);
    EXPECT_EQ(sync.cachedLine, 0);
    EXPECT_NEAR(sync.pixelStep, 0.01, 1e-12);
}

TEST(SyncDataTimeGetTime, StampDifferencesCountModulo2To32) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> stamps;
        double line1Time;
        double tolerance;
    };
    // In the second row the unsigned difference 999 - 1000 gives 4294967295 ms. Doubles of that
    // size in seconds are about 1e-9 apart, so a tolerance of 1e-12 would demand exact equality.
    const Case cases[] = {
        {"first stamp 256 below the wrap, line 1 at 256: 512 ms later",
         {0xFFFFFFFFu - 255u, 256u, 300u},
         0.512,
         1e-12},
        {"a stamp below the first one is far in the future, never negative",
         {1000u, 999u, 1200u},
         4294967.295,
         1e-6},
    };
    for (const Case& c : cases) {
        auto reader = openReader(timedScan(c.stamps, 2).build());
        ASSERT_NE(reader, nullptr) << c.name;
        SyncDataTime sync(reader.get(), 0, 0, 0.0, false);
        ASSERT_EQ(reader->SkipTo(1, false), 1) << c.name;
        ASSERT_TRUE(reader->Set(0, 0)) << c.name;
        EXPECT_NEAR(sync.getTime(reader.get()), c.line1Time, c.tolerance) << c.name;
    }
}

struct PpsCase {
    const char* name;
    std::int32_t mode;
    int offset;
    std::vector<std::int32_t> counters;
    double offsetSeconds;
    std::int32_t lineLeft;
};

TEST(SyncDataTimePps, FirstCounterChangeGetsTheStartTime) {
    const std::vector<std::uint32_t> stamps = {1000, 1090, 1180, 1270, 1360, 1450, 1540, 1630};
    const PpsCase cases[] = {
        {"mode 14, counter at 8", 14, 8, {7, 7, 7, 7, 7, 8, 8, 9}, 99.55, 5},
        {"mode 16, counter at 8", 16, 8, {7, 7, 7, 7, 7, 8, 8, 9}, 99.55, 5},
        {"mode 115, counter at 44", 115, 44, {7, 7, 7, 7, 7, 8, 8, 9}, 99.55, 5},
        {"mode 214, counter at 44", 214, 44, {-3, -3, 4, 4, 4, 4, 4, 4}, 100.0 - 0.18, 2},
        {"mode 15 has no counter", 15, 8, {7, 7, 7, 7, 7, 8, 8, 9}, 0.0, 7},
        {"mode 14 reads offset 8 only", 14, 44, {7, 7, 7, 7, 7, 8, 8, 9}, 0.0, 7},
        {"counter never changes", 16, 8, {3, 3, 3, 3, 3, 3, 3, 3}, 0.0, 7},
    };
    for (const PpsCase& c : cases) {
        auto scan =
            timedScan(stamps, 3).acquisitionMode(c.mode).field(c.offset, c.counters).build();
        scan.header.SetLong(11333, 12);  // the clock plays no part with PPS
        auto reader = openReader(std::move(scan));
        ASSERT_NE(reader, nullptr);
        SyncDataTime sync(reader.get(), 5, 5, 100.0, true);
        EXPECT_NEAR(sync.getOffset(), c.offsetSeconds, 1e-9) << c.name;
        EXPECT_EQ(reader->CurrentLine(), c.lineLeft) << c.name;
    }
}

TEST(SyncDataTimePps, ScansTooShortForAChangeKeepZeroOffset) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> stamps;
        std::int32_t lineLeft;
    };
    const Case cases[] = {
        {"one line", {10}, 0},
        {"no lines: SkipTo reports -1, no record is read", {}, -1},
    };
    for (const Case& c : cases) {
        auto scan = timedScan(c.stamps, 2).acquisitionMode(14).build();
        auto reader = openReader(std::move(scan));
        ASSERT_NE(reader, nullptr);
        SyncDataTime sync(reader.get(), 0, 0, 42.0, true);
        // Not 42: with fewer than two lines there is no change that could be given the start time.
        EXPECT_EQ(sync.getOffset(), 0.0) << c.name;
        EXPECT_EQ(reader->CurrentLine(), c.lineLeft) << c.name;
    }
}

}  // namespace
