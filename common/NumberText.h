#pragma once
#include <cstddef>
#include <string>

namespace qnworld {

// Locale-independent number text for file formats: '.' as decimal point,
// no digit grouping, whatever the global or stream locale.
//
// The fixed text of a double is exactly std::to_chars(..., fixed, decimals):
// the exact binary value rounded to `decimals` places, ties to even, a '-'
// for every value with the sign bit (also -0.0 and negatives that round to
// zero), "inf", "nan" as to_chars spells them. `decimals` outside 0 .. 32
// is taken as 32.
void appendFixed(std::string& out, double value, int decimals);

// The fixed text, and an integer's decimal text, into a caller's buffer,
// which must have room for kFixedTextMax (resp. kIntegerTextMax)
// characters; return the end of the text. No terminating zero is written.
inline constexpr std::size_t kFixedTextMax = 309 + 2 + 1 + 32;
inline constexpr std::size_t kIntegerTextMax = 20;
char* writeFixed(char* out, double value, int decimals);
char* writeInteger(char* out, long value);

// The shortest text that reads back as the same double (std::to_chars
// without a format), for messages and reports that quote a value as given.
std::string shortestText(double value);

// A double as a stream writes it by default (printf's "%g"), at the smallest
// precision of at least 6 that reads back as the same double: exactly the
// stream's text wherever six digits hold the value (100000, 0.0001, 1e+06),
// more digits where they do not (36930123, not 3.69301e+07). Non-finite
// values are written at precision 6. No locale is consulted.
std::string generalText(double value);

// The fixed text at the smallest number of decimals, at least `minDecimals`,
// that reads back as the same double: exactly appendFixed's text wherever
// `minDecimals` hold the value. A value that no fixed text of up to 32
// decimals holds (a tiny one such as 1e-40) is written as shortestText
// gives it, in exponent form. Non-finite values as appendFixed writes them.
void appendExactFixed(std::string& out, double value, int minDecimals);

}  // namespace qnworld
