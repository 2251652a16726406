#include "common/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qnworld {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr int kFastDecimals = 17;
// clang-format off
constexpr std::uint64_t kPowersOfTen[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};
// clang-format on

// "00" "01" ... "99": two digits per division by a constant.
constexpr struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (std::size_t i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
} kDigitPairs;

int digitCount(std::uint64_t value) {
    const int bits = 64 - __builtin_clzll(value | 1);
    const int estimate = bits * 1233 >> 12;  // floor(bits * log10(2))
    return estimate + (value >= kPowersOfTen[estimate] ? 1 : 0);
}

// The digits of `scaled` with a '.' before the last `decimals` and at least
// one digit before it, written backwards in place: no division by a
// variable, no staging buffer.
char* writeScaled(char* out, std::uint64_t scaled, int decimals) {
    const int digits = std::max(digitCount(scaled), decimals + 1);
    char* const end = out + digits + (decimals > 0 ? 1 : 0);
    char* p = end;
    const auto pair = [&] {
        p -= 2;
        std::memcpy(p, kDigitPairs.text + 2 * (scaled % 100), 2);
        scaled /= 100;
    };
    const auto single = [&] {
        *--p = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    };
    int fraction = decimals;
    for (; fraction >= 2; fraction -= 2) pair();
    if (fraction == 1) single();
    if (decimals > 0) *--p = '.';
    while (p - out >= 2) pair();
    if (p != out) single();
    return end;
}

char* slowFixed(char* out, double value, int decimals) {
    return std::to_chars(out, out + kFixedTextMax, value, std::chars_format::fixed, decimals).ptr;
}

// The value's fixed text from integer arithmetic on its exact binary form,
// for values below 2^53 whose scaled value fits 64 bits; everything else
// (and every non-finite value) goes to to_chars. A finite double below 2^53
// is m * 2^-s with an integer m < 2^53 and s >= 0, so value * 10^d is
// m * 10^d / 2^s exactly: an integer of at most 110 bits shifted right,
// rounded by the bits shifted out (ties to even).
char* fastFixed(char* out, double value, int decimals) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>(bits >> 52 & 0x7FF);
    std::uint64_t mantissa = bits & ((1ull << 52) - 1);
    if (biased == 0x7FF) return slowFixed(out, value, decimals);
    int shift;  // value = mantissa * 2^-shift
    if (biased == 0) {
        shift = 1074;
    } else {
        mantissa |= 1ull << 52;
        shift = 1075 - biased;
    }
    if (shift < 0) return slowFixed(out, value, decimals);

    std::uint64_t scaled;  // round(|value| * 10^decimals)
    if (shift >= 120) {
        // mantissa * 10^17 < 2^110: the scaled value is below 2^-10.
        scaled = 0;
    } else {
        const Wide product = static_cast<Wide>(mantissa) * kPowersOfTen[decimals];
        Wide quotient = shift == 0 ? product : product >> shift;
        if (shift > 0) {
            const Wide remainder = product & ((static_cast<Wide>(1) << shift) - 1);
            const Wide half = static_cast<Wide>(1) << (shift - 1);
            if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
        }
        if (quotient >> 64 != 0) return slowFixed(out, value, decimals);
        scaled = static_cast<std::uint64_t>(quotient);
    }

    if (negative) *out++ = '-';
    return writeScaled(out, scaled, decimals);
}

}  // namespace

char* writeFixed(char* out, double value, int decimals) {
    if (decimals < 0 || decimals > 32) decimals = 32;
    if (decimals > kFastDecimals) return slowFixed(out, value, decimals);
    return fastFixed(out, value, decimals);
}

char* writeInteger(char* out, long value) {
    return std::to_chars(out, out + kIntegerTextMax, value).ptr;
}

void appendFixed(std::string& out, double value, int decimals) {
    char text[kFixedTextMax];
    out.append(text, writeFixed(text, value, decimals));
}

std::string shortestText(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string generalText(double value) {
    constexpr int kStreamPrecision = 6;
    constexpr int kRoundTripPrecision = 17;
    char text[32];
    char* end = text;
    for (int precision = kStreamPrecision; precision <= kRoundTripPrecision; ++precision) {
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision)
                  .ptr;
        double back = 0.0;
        std::from_chars(text, end, back);
        if (back == value || !std::isfinite(value)) break;
    }
    return std::string(text, end);
}

void appendExactFixed(std::string& out, double value, int minDecimals) {
    constexpr int kMostDecimals = 32;
    char text[kFixedTextMax];
    for (int decimals = minDecimals; decimals <= kMostDecimals; ++decimals) {
        char* const end = writeFixed(text, value, decimals);
        double back = 0.0;
        std::from_chars(text, end, back);
        if (back == value || !std::isfinite(value)) {
            out.append(text, end);
            return;
        }
    }
    out += shortestText(value);
}

}  // namespace qnworld
