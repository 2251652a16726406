/*
 * Appends numbers to a string through std::to_chars, which ignores the locale, so the decimal sign
 * is a point whatever the user's settings.
 */
#include "simulator/NumberText.h"

#include <charconv>

namespace qnsim {

void appendFixed(std::string& out, double value, int decimals) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    out.append(text, result.ptr);
}

void appendInteger(std::string& out, long value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

}  // namespace qnsim
