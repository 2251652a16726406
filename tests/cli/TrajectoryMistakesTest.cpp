// georef and info on a simulated scan whose sensor position file holds one
// of the mistakes that would otherwise give a wrong cloud with no word: a
// near miss of a known id or unit, a hole in the trajectory, samples that
// do not cover the scan, positions or angles in another unit than declared.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "simulator/Simulator.h"
#include "support/SimulatedScanSuite.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;
using testsupport::samplesWithin;
using testsupport::writeFile;

// Only the first occurrence changes, so of several sensors that declare the same unit just the
// first one gets the mistake. If `what` is not in the text, the test fails here, so a case cannot
// pass on a file that was never altered.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// The line must hold the field. std::stod stops at the closing quote of the value, so the rest of
// the line needs no cutting off.
double valueAfter(const std::string& line, const std::string& field) {
    const std::string key = "<" + field + " value=\"";
    return std::stod(line.substr(line.find(key) + key.size()));
}

// `text` with every sample line that `keep` refuses (given its time) left
// out, and the value of `field` in every other one replaced by what `value`
// makes of its time and value. Sample lines as the simulator writes them.
std::string rewritten(const std::string& text, const std::string& field,
                      const std::function<double(double, double)>& value,
                      const std::function<bool(double)>& keep = {}) {
    std::string out;
    const std::string key = "<" + field + " value=\"";
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a newline ends at the size of the text: substr shortens the length
        // to what is there, and start becomes size + 1, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end + 1 - start);
        start = end + 1;
        if (line.find("<sample>") == std::string::npos) {
            out += line;
            continue;
        }
        const double time = valueAfter(line, "data_sync");
        // The time alone decides, before the field is looked for, so a gap is cut into the samples
        // of all sensors in the text alike.
        if (keep && !keep(time)) continue;
        const std::size_t at = line.find(key);
        // A sample that lacks the field passes unchanged. With an empty `value` no sample is
        // edited, which is how the hole cases drop lines and leave the others byte for byte as
        // they were.
        if (at != std::string::npos && value) {
            const std::size_t from = at + key.size();
            const std::size_t to = line.find('"', from);
            char number[64];
            std::snprintf(number, sizeof number, "%.6f", value(time, valueAfter(line, field)));
            // Both quotes stay in place, since `from` lies behind the opening one and `to` on the
            // closing one; the new number may be shorter or longer than the old.
            line.replace(from, to - from, number);
        }
        out += line;
    }
    return out;
}

class TrajectoryMistakes : public testsupport::SimulatedScanSuite<TrajectoryMistakes> {
public:
    // 3 s of scan at 100 lines a second, sensor time 12.5 .. 15.5 s; the
    // samples, at 100 Hz, span 11.5 .. 16.5 s.
    static qnworld::sim::SimulationOptions options() {
        // The expected messages rest on these numbers: 300 x 8 = 2400 points, and 10 ms a line
        // over 8 points puts them 1.25 ms apart, the last at 12.5 + 2.99875 s.
        qnworld::sim::SimulationOptions options;
        options.lines = 300;
        options.pointsPerLine = 8;
        return options;
    }
    static fs::path scanFolder() { return dir_ / "sim"; }

protected:
    // Puts a copy of the shared scan and the given sensor text side by side in a folder of their
    // own and returns the path of the copy. The name must be new within the suite, because
    // copy_file throws when its target exists.
    static std::string scanWith(const std::string& name, const std::string& sensors) {
        const fs::path dir = dir_ / name;
        fs::create_directories(dir);
        fs::copy_file(scan_, dir / "scan.qns");
        writeFile(dir / "scan.user.qnpos", sensors);
        return (dir / "scan.qns").string();
    }
};

// Counts lines, not occurrences, so a result of 1 shows that a message was given and was not
// repeated.
std::size_t linesWith(const clitest::RunResult& r, const std::string& text) {
    std::size_t count = 0;
    for (const std::string& line : r.errLines())
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

// Both tools run on the same altered file: georef must give the listed exit code, while info must
// exit with 0 even for the mistakes that make georef fail.
TEST_F(TrajectoryMistakes, EachIsNamedInOneLineAndTheWorstFailTheRun) {
    // The factor is captured by value because the inner function outlives the call that makes it.
    const auto scaled = [](double factor) {
        return [factor](double, double value) { return value * factor; };
    };
    // A heading in degrees that turns 5 degrees a second.
    const auto turningDegrees = [](double time, double) { return -25.0 + 5.0 * (time - 11.5); };
    // The heading goes from -25 to 0 over the 5 s of samples. Declared as degrees this is a clean
    // file; declared as radians the same numbers turn at 5 rad/s, which is the 286.5 degrees a
    // second of the last case.
    const std::string degrees = rewritten(sensors_, "data_angle", turningDegrees);
    // Each pass works on the result of the one before, so that all three axes end up scaled. The
    // samples from 11.5 to 16.5 s at 100 Hz are 501, hence the 500 steps in the expected message.
    std::string millimetres = sensors_;
    for (const char* axis : {"data_x", "data_y", "data_z"})
        millimetres = rewritten(millimetres, axis, scaled(1000.0));
    // Drops the 49 samples from 13.51 to 13.99 s; the 1e-9 keeps both edge samples despite
    // rounding. Of the 400 points from 13.5 s up to 14.0 s, the first falls on the edge sample
    // itself, which leaves 399 inside the hole.
    const auto hole = [](double time) { return !(time > 13.5 + 1e-9 && time < 14.0 - 1e-9); };
    struct Case {
        // Also the name of the case's folder, so no two cases may share it.
        const char* name;
        std::string sensors;
        std::vector<std::string> options;
        // The exit code of georef; that of info is 0 throughout.
        int exitCode;
        std::string georefLine;  // the line georef writes, in part; empty: none
        std::string infoLine;    // the line info writes, in part; empty: none
    };
    // The heading sensor stands first in the file, so `replaced` hits its id and its unit.
    const std::string sensor1 = "scan.user.qnpos, sensor 1 of 3 (id ";
    // The overhang counts follow from the 1.25 ms spacing. With samples up to 15.45 s, the points
    // from 15.45125 to 15.49875 s are left over: 39, or 1.6 % of 2400. With samples up to 14.2 s,
    // the last point lies 1.29875 s beyond them and 1039 points are left over, far above 5 %.
    // Samples that start at 15.6 s come after the last point, so all 2400 lie before the first.
    const Case cases[] = {
        {"clean", sensors_, {}, 0, "", ""},
        {"clean, degrees that turn",
         replaced(degrees, "unit=\"rad\"", "unit=\"deg\""),
         {},
         0,
         "",
         ""},
        {"id in the wrong case",
         replaced(sensors_, "<sensor_id>AngleZ<", "<sensor_id>Anglez<"),
         {},
         1,
         sensor1 + "\"Anglez\"): not an id the reader knows, so its samples would be passed "
                   "over; did you mean \"AngleZ\"?",
         sensor1 + "\"Anglez\"): not an id the reader knows"},
        {"unit a letter off",
         replaced(sensors_, "unit=\"rad\"", "unit=\"Rad.\""),
         {},
         1,
         sensor1 + "\"AngleZ\"): unit \"Rad.\" is not one the reader knows, so its values would "
                   "be taken as radians; did you mean \"rad\"?",
         "unit \"Rad.\" is not one the reader knows"},
        {"another sensor",
         replaced(sensors_, "<sensor_id>Flag<", "<sensor_id>Temperature<"),
         {},
         0,
         "scan.user.qnpos, sensor 3 of 3 (id \"Temperature\"): not a sensor the reader knows "
         "(AngleZ, PosXYZ, Flag, AngleX, AngleY); its samples are passed over",
         "(id \"Temperature\"): not a sensor the reader knows"},
        {"hole",
         rewritten(sensors_, "data_sync", {}, hole),
         {},
         0,
         "scan.user.qnpos: 399 points lie in holes of the trajectory, 399 of them in the 0.5000 s "
         "after the sample at 13.5000 s",
         "scan.user.qnpos: 1 holes in the trajectory longer than 3 x the median sample interval "
         "of 0.0100 s, the longest 0.5000 s after the sample at 13.500 s"},
        {"file of another scan",
         samplesWithin(sensors_, 15.6, 16.5),
         {},
         1,
         ": 2400 points before the first and 0 after the last sensor sample, of 2400 points: the "
         "samples do not cover the scan (scan clock 0.000 .. 2.999 s + offset 12.500 s = 12.500 "
         ".. 15.499 s in sensor time, samples 15.600 .. 16.500 s); a sensor position file of "
         "another scan, or times in another base (seconds of the week for seconds of the day)?",
         ""},
        {"overhang of a few points",
         samplesWithin(sensors_, 11.5, 15.45),
         {},
         0,
         ": 0 points before the first and 39 after the last sensor sample took the nearest end "
         "sample",
         ""},
        {"overhang of a few points, none allowed",
         samplesWithin(sensors_, 11.5, 15.45),
         {"--fail-outside"},
         1,
         ": 0 points before the first and 39 after the last sensor sample (--fail-outside)",
         ""},
        {"overhang of many points and seconds",
         samplesWithin(sensors_, 11.5, 14.2),
         {},
         0,
         " after the last sensor sample took the nearest end sample (more than 5 % of the points, "
         "up to 1.2988 s beyond the samples; --fail-outside refuses them)",
         ""},
        {"metres declared millimetres",
         replaced(sensors_, "unit=\"m\"", "unit=\"mm\""),
         {},
         0,
         "scan.user.qnpos: the platform never moves faster than 0.0030 m/s: positions in metres "
         "declared as \"mm\"?",
         "positions in metres declared as \"mm\"?"},
        {"millimetres declared metres",
         millimetres,
         {},
         0,
         " s (500 steps above 100 m/s): positions in millimetres or centimetres declared as "
         "\"m\"?",
         "positions in millimetres or centimetres declared as \"m\"?"},
        {"degrees declared radians",
         degrees,
         {},
         0,
         "the heading turns at up to 286.5 degrees a second between the samples at ",
         "angles in degrees declared as \"rad\"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scan = scanWith(c.name, c.sensors);
        const fs::path dir = fs::path(scan).parent_path();
        std::vector<std::string> args{"georef", scan, "--no-progress", "--report",
                                      (dir / "report.json").string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // A refused run must leave no cloud behind, and a run that merely warns must still write
        // one.
        EXPECT_EQ(fs::exists(dir / "scan.ply"), c.exitCode == 0);
        // A clean case must be silent in two ways: no line with the word "warning", and none that
        // names the scan, whatever its wording.
        if (c.georefLine.empty()) {
            EXPECT_EQ(linesWith(r, "warning"), 0u) << r.err;
            EXPECT_EQ(linesWith(r, scan + ": "), 0u) << r.err;
        } else {
            EXPECT_EQ(linesWith(r, c.georefLine), 1u) << r.err;
        }
        const auto info = runTool({"info", scan});
        EXPECT_EQ(info.exitCode, 0) << info.err;
        // With no line expected, the search is for the scan's path and the count must be 0;
        // otherwise the expected text must stand in exactly one line.
        EXPECT_EQ(linesWith(info, c.infoLine.empty() ? scan + ": " : c.infoLine),
                  c.infoLine.empty() ? 0u : 1u)
            << info.err;
    }
}

// The hole's points are counted by the samples around them, whichever
// thread reads them, and listed in the summary and the report.
TEST_F(TrajectoryMistakes, HolesAreListedWithTheirPointsInTheSummaryAndTheReport) {
    // Two holes of different length, 49 and 9 samples wide. The second spans 80 points, less the
    // one on the sample at 14.6 s: 79.
    const std::string sensors = rewritten(sensors_, "data_sync", {}, [](double time) {
        return !(time > 13.5 + 1e-9 && time < 14.0 - 1e-9) &&
               !(time > 14.6 + 1e-9 && time < 14.7 - 1e-9);
    });
    const std::string scan = scanWith("holes", sensors);
    const fs::path dir = fs::path(scan).parent_path();
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        const auto r = runTool({"georef", scan, "--no-progress", "--threads", threads, "--report",
                                (dir / "r.json").string()});
        // Stops here on failure, since the report read below might not have been written.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The line breaks in the expected text pin down whole lines and their order, the holes
        // listed by time.
        EXPECT_NE(r.err.find("\n  holes in the trajectory 2 (longer than 3 x the median sample "
                             "interval of 0.0100 s)\n    at 13.500 s, 0.5000 s long, 399 points "
                             "inside\n    at 14.600 s, 0.1000 s long, 79 points inside\n"),
                  std::string::npos)
            << r.err;
        const auto report = nlohmann::json::parse(testsupport::readFile(dir / "r.json"));
        const nlohmann::json& holes = report["scans"][0]["trajectoryHoles"];
        // The gaps do not shift the median, as nearly all intervals are still 0.01 s. The limit is
        // thus 0.03 s, which both holes exceed.
        EXPECT_NEAR(holes["medianSampleInterval"].get<double>(), 0.01, 1e-9) << holes.dump();
        ASSERT_EQ(holes["holes"].size(), 2u);
        // The start is a sample time taken as it stands; the length is a difference of two times
        // and needs a tolerance.
        EXPECT_DOUBLE_EQ(holes["holes"][0]["start"].get<double>(), 13.5);
        EXPECT_NEAR(holes["holes"][0]["length"].get<double>(), 0.5, 1e-9);
        EXPECT_EQ(holes["holes"][0]["points"], 399);
        EXPECT_EQ(holes["holes"][1]["points"], 79);
    }
}

}  // namespace
