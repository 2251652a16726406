/*
 * Plain text tests that need no PROJ context, used to judge whether a CRS found by name is the one
 * asked for.
 */
#include "crs/CrsText.h"

#include <algorithm>
#include <cctype>

namespace qnworld::crs {

bool isNameLookup(const std::string& text) {
    // A '+' counts only at the start, so "ETRS89 / UTM zone 32N + DHHN2016 height" is still a
    // name, while "EPSG:25832" is not, because of its colon.
    return text.find_first_of(":[{") == std::string::npos && text.rfind('+', 0) != 0 &&
           text.find("proj=") == std::string::npos;
}

bool asksNorthingFirst(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return lower.find("(n-") != std::string::npos;
}

bool sameName(const char* name, const std::string& text) {
    if (!name) return false;
    const std::string found = name;
    // Sizes are compared first, which keeps std::equal within `text`.
    return found.size() == text.size() &&
           std::equal(found.begin(), found.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace qnworld::crs
