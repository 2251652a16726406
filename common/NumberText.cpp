#include "common/NumberText.h"

#include <charconv>

namespace qnworld {

void appendFixed(std::string& out, double value, int decimals) {
    // The longest fixed text of a double: 309 integer digits, sign, point
    // and the decimals asked for.
    char text[320 + 32];
    if (decimals < 0 || decimals > 32) decimals = 32;
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    out.append(text, result.ptr);
}

void appendInteger(std::string& out, long value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

}  // namespace qnworld
