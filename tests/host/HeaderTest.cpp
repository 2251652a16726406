/*
 * Checks QNSHeader, which maps item numbers to values stored either as an integer or as a real.
 * Both getters read both kinds, converting where needed, and fall back to the caller's default
 * when the item is absent.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "qnworld/qns/QNSHeader.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(ScanHeader, AbsentItemsGiveTheDefault) {
    QNSHeader header;
    EXPECT_EQ(header.Find(18), nullptr);
    EXPECT_EQ(header.GetLong(18, -7), -7);
    EXPECT_EQ(header.GetDouble(18, 2.5), 2.5);
    header.SetLong(18, 2);
    header.Remove(18);
    EXPECT_EQ(header.Find(18), nullptr);
    EXPECT_EQ(header.GetLong(18, 9), 9);
}

TEST(ScanHeader, ItemsReadAsEitherKind) {
    struct Case {
        bool real;
        // Stored when real is false; otherwise value is stored and this one is ignored.
        std::int64_t integer;
        double value;
        // GetLong cuts fractions toward zero, so -2.9 gives -2, and stops at the 32-bit limits, so
        // 5000000000 gives 2147483647.
        std::int32_t asLong;
        double asDouble;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {false, 42, 0, 42, 42.0},
        {false, -5, 0, -5, -5.0},
        {false, 5000000000LL, 0, kMax, 5e9},
        {false, -5000000000LL, 0, kMin, -5e9},
        {true, 0, 2.9, 2, 2.9},
        {true, 0, -2.9, -2, -2.9},
        {true, 0, 1e12, kMax, 1e12},
        {true, 0, -1e12, kMin, -1e12},
        {true, 0, 2147483647.5, kMax, 2147483647.5},
        {true, 0, -2147483648.9, kMin, -2147483648.9},
        {true, 0, std::numeric_limits<double>::infinity(), kMax,
         std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.real ? c.value : static_cast<double>(c.integer));
        QNSHeader header;
        if (c.real) {
            header.SetDouble(7, c.value);
        } else {
            header.SetLong(7, c.integer);
        }
        const QNSHeaderItem* item = header.Find(7);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isReal, c.real);
        // No row expects 123, so a getter that wrongly fell back to its default would be noticed.
        EXPECT_EQ(header.GetLong(7, 123), c.asLong);
        EXPECT_EQ(header.GetDouble(7, 123.0), c.asDouble);
    }
    // NaN has no integer counterpart, so GetLong gives the default while GetDouble passes it on.
    // It is tested apart from the table because NaN never equals itself and EXPECT_EQ would fail.
    QNSHeader header;
    header.SetDouble(7, nan);
    EXPECT_EQ(header.GetLong(7, 123), 123);
    EXPECT_TRUE(std::isnan(header.GetDouble(7, 1.0)));
}

TEST(ScanHeader, SettingAnItemReplacesItsKindAndValue) {
    QNSHeader header;
    header.SetDouble(22020, 1.25);
    header.SetLong(22020, 3);
    const QNSHeaderItem* item = header.Find(22020);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isReal);
    EXPECT_EQ(item->integer, 3);
    // The member of the kind not in use is reset, so the earlier 1.25 must be gone.
    EXPECT_EQ(item->real, 0.0);
    header.SetDouble(22020, -0.5);
    EXPECT_TRUE(header.Find(22020)->isReal);
    EXPECT_EQ(header.Find(22020)->integer, 0);
    EXPECT_EQ(header.GetDouble(22020, 0), -0.5);
    header.SetLong(1, 1);
    // Item 22020 was set three times but counts once. Items are ordered by number, so item 1 comes
    // first although it was added last.
    EXPECT_EQ(header.Items().size(), 2u);
    EXPECT_EQ(header.Items().begin()->first, 1);
}

}  // namespace
