/*
 * Declares the options of the motion model and parses the mounting text. addMotionFlags binds them
 * to the caller's `motion` and `strict`, which must stay alive until the command line has been
 * parsed. A mounting goes through parseMounting twice: the validator turns a bad text into a usage
 * error, and the option's callback then stores the values.
 */
#include "cli/MotionFlags.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <vector>

#include "cli/NumberChecks.h"
#include "common/Angles.h"

namespace qnworld::app {

namespace {

constexpr std::size_t kMountingValues = 6;

// A mounting text, checked before it is bound.
CLI::Validator mountingText() {
    // For CLI11 an empty string means that the text is accepted; any other string is the error
    // message.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            Mounting ignored;
            std::string why;
            return parseMounting(text, ignored, why) ? std::string() : why;
        },
        "");
}

}  // namespace

// `mounting` is assigned only after every field and the count have passed, so on false it keeps
// its former values. The text "0,0,0,0,0,90" gives a yaw of about 1.5708 rad.
bool parseMounting(const std::string& text, Mounting& mounting, std::string& why) {
    std::vector<double> values;
    std::size_t start = 0;
    // Every comma starts another field, so "1,2," has three fields, the last one empty and
    // therefore refused. An empty text likewise yields one empty field.
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string field =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double value = 0.0;
        const char* end = field.data() + field.size();
        const auto [stop, failure] = std::from_chars(field.data(), end, value);
        // from_chars ignores the locale and accepts neither leading spaces nor a plus sign, so "1,
        // 2" fails at its second field. Comparing `stop` with `end` catches trailing text such as
        // "1.5m", and isfinite catches "inf" and "nan", which from_chars parses.
        if (field.empty() || failure != std::errc() || stop != end || !std::isfinite(value)) {
            why = "expected X,Y,Z,ROLL,PITCH,YAW (metres, degrees), and \"" + field +
                  "\" is not a finite number";
            return false;
        }
        values.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != kMountingValues) {
        why = "expected 6 values X,Y,Z,ROLL,PITCH,YAW (metres, degrees), not " +
              std::to_string(values.size());
        return false;
    }
    mounting.leverX = values[0];
    mounting.leverY = values[1];
    mounting.leverZ = values[2];
    mounting.roll = values[3] * kDegToRad;
    mounting.pitch = values[4] * kDegToRad;
    mounting.yaw = values[5] * kDegToRad;
    return true;
}

void addMotionFlags(CLI::App& command, georef::MotionOptions& motion,
                    georef::StrictOptions& strict) {
    command
        .add_option_function<std::string>(
            "--poses",
            [&motion](const std::string& rule) {
                // IsMember lets only the two names through, so anything but "interpolated" is
                // "nearest" here. Without the option the callback does not run and motion.poses
                // keeps its value.
                motion.poses = rule == "interpolated" ? PoseInterpolation::eLinear
                                                      : PoseInterpolation::eNearest;
            },
            "Pose of a point: nearest (the nearest sample's) or interpolated (between the two "
            "samples around its time); overrides the sensor file's choice")
        ->check(CLI::IsMember({"nearest", "interpolated"}))
        ->type_name("RULE");
    command
        .add_option("--gap-bound", motion.gapBound,
                    "Samples farther apart than SECONDS make a gap, whose points take the nearest "
                    "sample (default: 3 times the median sample interval)")
        ->check(finiteNumber(false))
        ->type_name("SECONDS");
    command.add_flag("--allow-gaps", strict.allowGaps,
                     "Write the cloud even when interpolated points lie in a gap between samples");
    command
        .add_option_function<std::string>(
            "--mounting",
            [&motion](const std::string& text) {
                Mounting mounting;
                std::string ignored;
                // The outcome can be ignored because the validator has already accepted the same
                // text.
                parseMounting(text, mounting, ignored);
                motion.mounting = mounting;
            },
            "Scanner mounting in the platform frame, replacing the scan's registration: lever "
            "arm X,Y,Z in metres and boresight ROLL,PITCH,YAW in degrees")
        ->check(mountingText())
        ->type_name("X,Y,Z,ROLL,PITCH,YAW");
}

}  // namespace qnworld::app
