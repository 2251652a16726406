/*
 * Turns the spelling of a unit into its SensorUnit code by a linear search of a fixed table.
 */
#include "sensorfile/SensorUnitNames.h"

#include <cstring>

namespace qnworld::sensorfile {

std::int32_t sensorUnitCode(const char* spelling) {
    struct Spelling {
        const char* text;
        std::int32_t code;
    };
    static constexpr Spelling kSpellings[] = {
        {"m", eUnitMetre},       {"M", eUnitMetre},       {"meter", eUnitMetre},
        {"mm", eUnitMillimetre}, {"MM", eUnitMillimetre}, {"milimeter", eUnitMillimetre},
        {"cm", eUnitCentimetre}, {"CM", eUnitCentimetre}, {"centimeter", eUnitCentimetre},
        {"deg", eUnitDegree},    {"DEG", eUnitDegree},    {"decree", eUnitDegree},
        {"rad", eUnitRadian},    {"RAD", eUnitRadian},    {"Rad", eUnitRadian},
        {"f", eUnitFlag},        {"F", eUnitFlag},        {"flag", eUnitFlag},
    };
    // Must come before the loop, as strcmp may not be given null.
    if (spelling == nullptr) {
        return eUnitNone;
    }
    // Only an exact match counts: "Rad" gives 5, but "Mm" falls through to eUnitNone, for which
    // positionDivisor returns 1.
    for (const Spelling& s : kSpellings) {
        if (std::strcmp(spelling, s.text) == 0) {
            return s.code;
        }
    }
    return eUnitNone;
}

}  // namespace qnworld::sensorfile
