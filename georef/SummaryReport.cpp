/*
 * Renders one GeorefSummary in two forms, indented text lines and a JSON object, from the same
 * fields. Both leave out the same optional parts under the same conditions: the gap limit, falling
 * times that were let pass, the motion and the holes. A condition changed in one form has to be
 * changed in the other, or the two will disagree about a run. The helpers settle how a missing
 * value looks: text says "unknown" or "none" where JSON mostly has null.
 */
#include "georef/SummaryReport.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "common/NumberText.h"
#include "georef/SyncKindName.h"

namespace qnworld::georef {

namespace {

// NaN and infinity are caught before formatting, so a time or gap that was never established reads
// "unknown" instead of a number.
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return "unknown";
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

// Emptiness is tested first because an empty range has no bounds worth printing. A range with one
// end that is not finite still prints, as in "unknown .. 5.000".
std::string interval(const Interval& range, int decimals) {
    if (range.empty()) return "none";
    return fixed(range.min, decimals) + " .. " + fixed(range.max, decimals);
}

// JSON has no NaN or infinity. Storing null here makes the value null in the object itself, not
// just in the dumped text.
nlohmann::json number(double value) {
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
}

// An empty range becomes a single null, while a range with one unusable end stays a two-element
// array such as [null, 5.0]. Code that reads the report has to expect both.
nlohmann::json pair(const Interval& range) {
    if (range.empty()) return nullptr;
    return nlohmann::json::array({number(range.min), number(range.max)});
}

const char* poseName(PoseInterpolation mode) {
    return mode == PoseInterpolation::eLinear ? "interpolated" : "nearest";
}

std::string attitudeText(const MotionSummary& m) {
    std::string text;
    // The separator is added only once a name is already there, so heading and pitch without roll
    // give "heading, pitch".
    for (const auto& [found, name] :
         {std::pair{m.heading, "heading"}, std::pair{m.roll, "roll"}, std::pair{m.pitch, "pitch"}})
        if (found) text += (text.empty() ? "" : ", ") + std::string(name);
    return text.empty() ? "none" : text;
}

nlohmann::json attitudeJson(const MotionSummary& m) {
    // Starting from an explicit array gives [] when no angle was found; a default json value would
    // be null. The text form says "none" in that case.
    nlohmann::json names = nlohmann::json::array();
    if (m.heading) names.push_back("heading");
    if (m.roll) names.push_back("roll");
    if (m.pitch) names.push_back("pitch");
    return names;
}

// The registration's rows, translation last: "r00 r01 r02 t0; ...".
std::string matrixText(const double (&values)[16]) {
    // The 16 values lie row by row, four to a row, so row 1, column 3 is values[7]. The fourth
    // row, values[12] to values[15], is not printed; the JSON form carries all 16.
    std::string text;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (column > 0) text += ' ';
            appendFixed(text, values[row * 4 + column], 6);
        }
        if (row < 2) text += "; ";
    }
    return text;
}

// Gives exactly three lines: poses, gap bound and registration. The mode in front is m.mode and
// the one in brackets m.fileMode; they can differ, hence the added remark when interpolation falls
// back.
std::vector<std::string> motionLines(const MotionSummary& m, bool mountingGiven) {
    std::string poses =
        std::string("  poses ") + poseName(m.mode) + " (file: " + poseName(m.fileMode) + ")";
    if (m.interpolationFallsBack) poses += ", nearest: the sample times do not ascend";
    poses += ", attitude " + attitudeText(m);
    return {poses,
            "  gap bound " + fixed(m.gapBound, 4) + " s (median sample interval " +
                fixed(m.medianInterval, 4) + " s), " + std::to_string(m.pointsInGap) +
                " points in a gap",
            std::string("  registration ") + (mountingGiven ? "from the mounting" : "of the scan") +
                ": " + matrixText(m.registration)};
}

nlohmann::json motionJson(const MotionSummary& m, bool mountingGiven) {
    // nlohmann::json turns a braced list into an object when each element is a pair starting with
    // a string, and into an array otherwise. The nested braces of "registration" rely on this, so
    // an entry that is not such a pair would silently turn the object into an array.
    return {
        {"poses", poseName(m.mode)},
        {"filePoses", poseName(m.fileMode)},
        {"interpolationFallsBack", m.interpolationFallsBack},
        {"attitude", attitudeJson(m)},
        {"medianSampleInterval", number(m.medianInterval)},
        {"gapBound", number(m.gapBound)},
        {"pointsInGap", m.pointsInGap},
        {"registration",
         {{"source", mountingGiven ? "mounting" : "scan"},
          {"matrix", std::vector<double>(std::begin(m.registration), std::end(m.registration))}}}};
}

std::vector<std::string> holeLines(const GeorefSummary& s) {
    std::vector<std::string> lines{"  holes in the trajectory " +
                                   std::to_string(s.holes.holes.size()) +
                                   " (longer than 3 x the "
                                   "median sample interval of " +
                                   fixed(s.holes.medianInterval, 4) + " s)"};
    for (std::size_t i = 0; i < s.holes.holes.size(); ++i) {
        const TrajectoryHole& hole = s.holes.holes[i];
        // Counts belong to holes by index. A tally with fewer counts than there are holes reads as
        // zero for the rest: with three holes and two counts, the third hole shows 0 points
        // instead of reading past the end.
        const std::uint64_t inside =
            i < s.tally.pointsInHoles.size() ? s.tally.pointsInHoles[i] : 0;
        lines.push_back("    at " + fixed(hole.start, 3) + " s, " + fixed(hole.length, 4) +
                        " s long, " + std::to_string(inside) + " points inside");
    }
    return lines;
}

nlohmann::json holesJson(const GeorefSummary& s) {
    // Built as an explicit array so that push_back appends whole objects, in the order of
    // s.holes.holes; the same index picks the point count, with zero where the tally has none.
    nlohmann::json holes = nlohmann::json::array();
    for (std::size_t i = 0; i < s.holes.holes.size(); ++i) {
        const TrajectoryHole& hole = s.holes.holes[i];
        holes.push_back({{"start", number(hole.start)},
                         {"length", number(hole.length)},
                         {"points", i < s.tally.pointsInHoles.size() ? s.tally.pointsInHoles[i]
                                                                     : std::uint64_t{0}}});
    }
    return {{"medianSampleInterval", number(s.holes.medianInterval)}, {"holes", holes}};
}

// Only a run that met falling times says it let them pass, so that every
// other summary stays as it was.
bool fallingTimesPassed(const GeorefSummary& s) {
    // Both parts are needed: the option alone says nothing about the file, and a count alone does
    // not say that it was allowed.
    return s.allowFallingTimes && s.track.sampleTimesOutOfOrder > 0;
}

}  // namespace

std::vector<std::string> summaryLines(const GeorefSummary& s) {
    std::vector<std::string> lines;
    lines.push_back(s.scan + " -> " + (s.output.empty() ? std::string("(not written)") : s.output));
    // An infinite maxGap means no limit, so the clause about points beyond it is dropped
    // altogether instead of showing a count of 0 against an unknown limit.
    lines.push_back("  points " + std::to_string(s.tally.points) + " of " +
                    std::to_string(s.lines) + " lines x " + std::to_string(s.pointsPerLine) + " (" +
                    std::to_string(s.tally.pointsWithoutRange) + " without range, " +
                    std::to_string(s.tally.pointsRejected) + " rejected" +
                    (std::isinf(s.maxGap)
                         ? std::string()
                         : ", " + std::to_string(s.tally.pointsBeyondMaxGap) +
                               " beyond the gap limit of " + fixed(s.maxGap, 4) + " s") +
                    ")");
    lines.push_back("  sensor file " + (s.sensorFile.empty() ? std::string("none") : s.sensorFile) +
                    ", " + std::to_string(s.track.sampleCount) + " samples");
    lines.push_back(std::string("  sync ") + syncKindName(s.track.sync) + ", offset " +
                    fixed(s.track.syncOffset, 3) + " s");
    lines.push_back("  scan time " + interval(s.tally.scanTime, 3) + " s, sample time " +
                    interval(s.sampleTime, 3) + " s");
    lines.push_back("  points before first sample " +
                    std::to_string(s.tally.pointsBeforeFirstSample) + ", after last sample " +
                    std::to_string(s.tally.pointsAfterLastSample) + ", largest point-sample gap " +
                    fixed(s.tally.largestSampleGap, 4) + " s");
    lines.push_back("  bounds x " + interval(s.tally.bounds.x, 3) + ", y " +
                    interval(s.tally.bounds.y, 3) + ", z " + interval(s.tally.bounds.z, 3) + " m");
    if (fallingTimesPassed(s)) {
        lines.push_back("  sample times earlier than the one before " +
                        std::to_string(s.track.sampleTimesOutOfOrder) +
                        ", allowed: points take the nearest sample");
    }
    // The vector returned by motionLines lives until the loop ends, so its strings can be moved
    // out instead of copied. The same holds for holeLines below.
    if (s.motionShown)
        for (std::string& line : motionLines(s.motion, s.mountingGiven))
            lines.push_back(std::move(line));
    if (!s.holes.holes.empty())
        for (std::string& line : holeLines(s)) lines.push_back(std::move(line));
    return lines;
}

nlohmann::json summaryJson(const GeorefSummary& s) {
    nlohmann::json j;
    j["scan"] = s.scan;
    j["output"] = s.output.empty() ? nlohmann::json(nullptr) : nlohmann::json(s.output);
    j["lines"] = s.lines;
    j["pointsPerLine"] = s.pointsPerLine;
    j["points"] = s.tally.points;
    j["pointsWithoutRange"] = s.tally.pointsWithoutRange;
    j["pointsRejected"] = s.tally.pointsRejected;
    // Without a limit both keys are absent, not null, matching the clause left out of the text
    // line.
    if (!std::isinf(s.maxGap)) {
        j["maxGap"] = s.maxGap;
        j["pointsBeyondMaxGap"] = s.tally.pointsBeyondMaxGap;
    }
    j["sensorFile"] = s.sensorFile.empty() ? nlohmann::json(nullptr) : nlohmann::json(s.sensorFile);
    j["samples"] = s.track.sampleCount;
    j["sync"] = {{"kind", syncKindName(s.track.sync)}, {"offset", number(s.track.syncOffset)}};
    j["scanTime"] = pair(s.tally.scanTime);
    j["sampleTime"] = pair(s.sampleTime);
    if (fallingTimesPassed(s)) j["fallingSampleTimesAllowed"] = s.track.sampleTimesOutOfOrder;
    j["pointsBeforeFirstSample"] = s.tally.pointsBeforeFirstSample;
    j["pointsAfterLastSample"] = s.tally.pointsAfterLastSample;
    j["largestSampleGap"] = number(s.tally.largestSampleGap);
    // The x range alone decides for all three axes: when it is empty, bounds is one null.
    // Otherwise min and max are three-element arrays, in which a value that is not finite becomes
    // null by itself.
    if (s.tally.bounds.x.empty()) {
        j["bounds"] = nullptr;
    } else {
        j["bounds"] = {{"min",
                        {number(s.tally.bounds.x.min), number(s.tally.bounds.y.min),
                         number(s.tally.bounds.z.min)}},
                       {"max",
                        {number(s.tally.bounds.x.max), number(s.tally.bounds.y.max),
                         number(s.tally.bounds.z.max)}}};
    }
    if (s.motionShown) j["motion"] = motionJson(s.motion, s.mountingGiven);
    if (!s.holes.holes.empty()) j["trajectoryHoles"] = holesJson(s);
    return j;
}

}  // namespace qnworld::georef
