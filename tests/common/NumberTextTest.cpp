#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/NumberText.h"

namespace {

std::string reference(double value, int decimals) {
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

// What the C library prints with "%.*f" in the C locale, which the files
// have always held for finite values.
std::string printed(double value, int decimals) {
    char text[400];
    const int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string fixed(double value, int decimals) {
    std::string text;
    qnworld::appendFixed(text, value, decimals);
    return text;
}

double fromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Counts the values whose text differs from to_chars' (and, for finite
// values, from printf's) and shows the first.
void expectSameAsToChars(const std::vector<double>& values, const std::vector<int>& decimals) {
    std::size_t mismatches = 0;
    for (const double value : values) {
        for (const int d : decimals) {
            const std::string want = reference(value, d);
            const std::string got = fixed(value, d);
            const bool printfDiffers = std::isfinite(value) && printed(value, d) != want;
            if ((got != want || printfDiffers) && mismatches++ == 0) {
                ADD_FAILURE() << "value " << value << " decimals " << d << ": got " << got
                              << ", to_chars gives " << want << ", printf " << printed(value, d);
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

const std::vector<int> kAllDecimals = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 18, 25, 32};

TEST(NumberText, FixedTextEqualsToCharsOnEdgeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -2.5,
                                  0.125,
                                  0.375,
                                  -0.03125,
                                  0.00005,
                                  0.00015,
                                  -0.00001,
                                  2501.46466283157,
                                  5400000.123,
                                  9007199254740991.0,
                                  9007199254740992.0,
                                  9007199254740993.0,
                                  1.8e19,
                                  1e22,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    // Exact ties at every place: k / 2^j for small j lie halfway between
    // two decimals of j - 1 places.
    for (int j = 1; j <= 20; ++j) {
        for (int k = -41; k <= 41; k += 2) values.push_back(std::ldexp(k, -j));
        values.push_back(std::ldexp(123456789.0, -j));
    }
    // Around the limits of the integer path: 2^53 and a scaled value of 2^64.
    for (int e = 40; e <= 70; ++e) {
        const double p = std::ldexp(1.0, e);
        for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p)}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (int e = -30; e <= 25; ++e) {
        for (const double m : {1.0, 4.99999, 5.0, 9.999999999, 0.5000001}) {
            values.push_back(m * std::pow(10.0, e));
            values.push_back(-m * std::pow(10.0, e));
        }
    }
    expectSameAsToChars(values, kAllDecimals);
}

TEST(NumberText, FixedTextEqualsToCharsOnRandomValues) {
    std::mt19937_64 random(20261223);
    std::vector<double> values;
    // Every bit pattern is as likely: huge, tiny, subnormal and special values.
    for (int i = 0; i < 50000; ++i) values.push_back(fromBits(random()));
    // Values as clouds hold them: survey coordinates, heights, times.
    std::uniform_real_distribution<double> survey(-6e6, 6e6);
    std::uniform_real_distribution<double> small(-200.0, 200.0);
    for (int i = 0; i < 200000; ++i) {
        values.push_back(survey(random));
        values.push_back(small(random));
    }
    // Millimetre and microsecond values and their neighbours, where the
    // rounding of the 4th and 6th place decides.
    std::uniform_int_distribution<std::int64_t> counts(-9000000000LL, 9000000000LL);
    for (int i = 0; i < 100000; ++i) {
        const double base = static_cast<double>(counts(random));
        for (const double scale : {1e-4, 1e-6, 5e-5, 5e-7}) {
            const double v = base * scale;
            values.push_back(v);
            values.push_back(std::nextafter(v, 1e300));
            values.push_back(std::nextafter(v, -1e300));
        }
    }
    expectSameAsToChars(values, {0, 3, 4, 6, 9});
}

TEST(NumberText, IntegersAndOutOfRangeDecimals) {
    for (const long v :
         {0L, 7L, -7L, 255L, std::numeric_limits<long>::max(), std::numeric_limits<long>::min()}) {
        char text[qnworld::kIntegerTextMax];
        EXPECT_EQ(std::string(text, qnworld::writeInteger(text, v)), std::to_string(v));
    }
    EXPECT_EQ(fixed(0.1, -1), reference(0.1, 32));
    EXPECT_EQ(fixed(0.1, 40), reference(0.1, 32));
}

// Messages quote a value as the user gave it: the shortest text that reads
// back as the same double, not a rounded one.
TEST(NumberText, ShortestTextReadsBackAsTheSameDouble) {
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"}, {1e300, "1e+300"}, {-0.0, "-0"}, {0.9, "0.9"}, {2.5e-7, "2.5e-07"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(qnworld::shortestText(value), text);
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        EXPECT_EQ(std::strtod(qnworld::shortestText(value).c_str(), nullptr), value);
    }
}

// The stream's own "%g" text wherever six digits hold the value, so that
// files readers already parse keep their text; more digits, in the same
// style, only where six would round the value away.
TEST(NumberText, GeneralTextIsTheStreamsTextWithTheDigitsTheValueNeeds) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {100000.0, "100000"},
        {1e6, "1e+06"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {123456.0, "123456"},
        {1234567.0, "1234567"},
        {36930123.0, "36930123"},
        {-2147483648.0, "-2147483648"},
        {4294967295.0, "4294967295"},
        {1e15 + 1, "1000000000000001"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2.5e-7, "2.5e-07"},
        {1.5e300, "1.5e+300"},
        {1.2345678e-10, "1.2345678e-10"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(qnworld::generalText(value), text) << text;
    EXPECT_EQ(qnworld::generalText(std::numeric_limits<double>::quiet_NaN()), "nan");

    std::mt19937_64 random(11);
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = qnworld::generalText(value);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        // Six digits are the stream's own text whenever they read back.
        std::ostringstream stream;
        stream.imbue(std::locale::classic());
        stream << value;
        if (std::strtod(stream.str().c_str(), nullptr) == value) {
            EXPECT_EQ(text, stream.str());
        }
    }
}

TEST(NumberText, ExactFixedTextKeepsItsDecimalsWhereTheyHoldTheValue) {
    const auto exact = [](double value) {
        std::string text;
        qnworld::appendExactFixed(text, value, 15);
        return text;
    };
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.000000000000000"},
        {-0.5, "-0.500000000000000"},
        {0.25, "0.250000000000000"},
        // cos 30 degrees needs 16 decimals, 1/3 needs 16 after the leading zero.
        {0.8660254037844386, "0.8660254037844386"},
        {1.0 / 3.0, "0.3333333333333333"},
        // cos 90 degrees as computed, which 15 decimals write as 0.
        {6.123233995736766e-17, "0.00000000000000006123233995736766"},
        // No fixed text of 32 decimals holds it.
        {1e-40, "1e-40"},
        {1234.5678, "1234.567800000000034"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(exact(value), text) << text;

    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    for (int i = 0; i < 10000; ++i) {
        const double value = entry(random);
        const std::string text = exact(value);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        std::string fifteen;
        qnworld::appendFixed(fifteen, value, 15);
        if (std::strtod(fifteen.c_str(), nullptr) == value) {
            EXPECT_EQ(text, fifteen);
        }
    }
}

}  // namespace
