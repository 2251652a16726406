/*
 * Checks that number parsing takes the leading numeric part of a text, gives zero where there is
 * none or the pointer is null, and clamps a too large negative integer.
 */
#include <gtest/gtest.h>

#include <string>

#include "sensorfile/XmlValues.h"

namespace {

TEST(XmlValues, TextNumbersFollowTheAtoiAndAtofPrefixRules) {
    EXPECT_EQ(qnworld::xmlvalue::textToInt("  12abc"), 12);
    EXPECT_EQ(qnworld::xmlvalue::textToInt("true"), 0);
    EXPECT_EQ(qnworld::xmlvalue::textToInt(""), 0);
    EXPECT_EQ(qnworld::xmlvalue::textToInt(nullptr), 0);
    EXPECT_EQ(qnworld::xmlvalue::textToInt("-99999999999"), INT32_MIN);
    EXPECT_EQ(qnworld::xmlvalue::textToDouble(" 1.5s"), 1.5);
    // A comma is not a decimal point, so reading stops before it.
    EXPECT_EQ(qnworld::xmlvalue::textToDouble("1,5"), 1.0);
    EXPECT_EQ(qnworld::xmlvalue::textToDouble("x1"), 0.0);
}

}  // namespace
