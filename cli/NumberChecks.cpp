/*
 * Builds CLI11 validators on one strict text-to-number check; each returns an empty string to
 * accept the text, or the message that rejects it.
 */
#include "cli/NumberChecks.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/NumberText.h"

namespace qnworld::app {

namespace {

// The whole text as a finite number.
bool finiteValue(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so 1.5x leaves end short of the text's
    // end; an empty text would pass that test and needs its own. 1e999 becomes infinity, which
    // isfinite refuses.
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

CLI::Validator finiteNumber(bool zeroAllowed) {
    return CLI::Validator(
        [zeroAllowed](std::string& text) -> std::string {
            double value = 0.0;
            if (finiteValue(text, value) && (zeroAllowed ? value >= 0.0 : value > 0.0)) return {};
            return text + " is not a number " + (zeroAllowed ? "of 0 or more" : "above 0");
        },
        zeroAllowed ? "NONNEGATIVE" : "POSITIVE");
}

CLI::Validator numberWithin(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            double value = 0.0;
            if (finiteValue(text, value) && value >= low && value <= high) return {};
            return text + " is not a number from " + shortestText(low) + " to " +
                   shortestText(high);
        },
        "");
}

}  // namespace qnworld::app
