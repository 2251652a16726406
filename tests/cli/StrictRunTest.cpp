// Runs that would lose data in silence fail instead: a sensor position file
// that is there but cannot be read whole, a cloud no sample moves, points
// too far from a sample or outside the samples' span.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "simulator/Simulator.h"
#include "support/SimulatedScanSuite.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would match at each position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The lines of `text` that hold none of `drop`.
std::string withoutLines(const std::string& text, const std::string& drop) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline gives npos, which is brought down to the text's size.
        // substr then stops at the end of the text, and start becomes size + 1, which ends the
        // loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // The line is taken with its newline, so a dropped line leaves no blank one behind.
        const std::string line = text.substr(start, end + 1 - start);
        if (line.find(drop) == std::string::npos) out += line;
        start = end + 1;
    }
    return out;
}

// 400 lines of 10 points, 4 s of scan; its sensor samples run from 1 s
// before to 1 s after it (sensor time = scan time + 12.5 s).
class StrictRun : public testsupport::SimulatedScanSuite<StrictRun> {
public:
    // 400 lines of 10 points are 4000 points, the total that the gap test counts against.
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 400;
        options.pointsPerLine = 10;
        return options;
    }
    static fs::path scanFolder() { return dir_ / "source"; }

protected:
    // A folder of its own holding a copy of the scan; `sensors` is written
    // beside it unless absent.
    static std::string scanIn(const std::string& name, const std::optional<std::string>& sensors) {
        // The copy keeps the suite's shared scan untouched. copy_file without options throws if
        // the target exists, so each call needs a name of its own.
        const fs::path folder = temp_->folder(name);
        fs::copy_file(scan_, folder / "scan.qns");
        // An empty string is not the same as an absent one: it still creates the file, with
        // nothing in it.
        if (sensors) testsupport::writeFile(folder / "scan.user.qnpos", *sensors);
        return (folder / "scan.qns").string();
    }
    static nlohmann::json readJson(const fs::path& file) {
        return nlohmann::json::parse(testsupport::readFile(file));
    }
};

// Each case runs georef in a fresh folder with a file beside the scan, one named by --sensors,
// both or neither. --allow-unmoved lets a missing file or a missing track pass, but not a file
// that cannot be read whole.
TEST_F(StrictRun, SensorFileRulesGiveTheirExitCodeAndMessage) {
    // Half of the text lacks the end tags of the elements still open at the cut, so it is not
    // well-formed.
    const std::string cut = sensors_.substr(0, sensors_.size() / 2);
    // Whole lines are dropped, which keeps the XML well-formed as long as the element stands on a
    // line of its own. The file can then be read and fails for what it lacks.
    const std::string noSync = withoutLines(sensors_, "<sensor_sync");
    const std::string noSamples = withoutLines(sensors_, "<sample>");
    // Adds the attributes a0 to a64 to the start tag: 65 of them, one more than the cap of 64.
    // Their names differ, as XML allows no attribute twice in a tag.
    const std::string manyAttributes = replaceAll(
        sensors_, "<datas>", "<datas" + [] {
            std::string a;
            for (int i = 0; i < 65; ++i) a += " a" + std::to_string(i) + "=\"1\"";
            return a;
        }() + ">");
    // {beside} and {named} stand for paths that are known only once the case's folder exists; the
    // loop below fills them in.
    const struct {
        const char* name;
        std::optional<std::string> beside;  // the file beside the scan; none: absent
        std::optional<std::string> named;   // written for --sensors {named}
        std::vector<std::string> args;
        int exitCode;
        std::string message;  // in the one error line, or in a warning on success
    } cases[] = {
        {"a good file", sensors_, {}, {}, 0, ""},
        {"no file",
         {},
         {},
         {},
         1,
         "no sensor position file {beside}; no sample would move the points"},
        {"no file, accepted",
         {},
         {},
         {"--allow-unmoved"},
         0,
         "no sensor position file {beside}; points are not moved by sensor samples"},
        {"cut short",
         cut,
         {},
         {},
         1,
         "sensor position file {beside} cannot be read completely: it is not well-formed XML"},
        {"cut short, unmoved allowed",
         cut,
         {},
         {"--allow-unmoved"},
         1,
         "cannot be read completely: it is not well-formed XML"},
        {"an end tag that does not match",
         replaceAll(sensors_, "</sensor>", "</sensr>"),
         {},
         {},
         1,
         "cannot be read completely: it is not well-formed XML (Error reading end tag.)"},
        {"a NUL byte",
         sensors_ + std::string(1, '\0'),
         {},
         {},
         1,
         "cannot be read completely: holds a NUL byte"},
        {"over the attribute cap, unmoved allowed",
         manyAttributes,
         {},
         {"--allow-unmoved"},
         1,
         "cannot be read completely: an element with more than 64 attributes"},
        {"no synchronised sensor",
         noSync,
         {},
         {},
         1,
         "sensor position file {beside} gives no synchronised track; no sample would move the "
         "points"},
        {"no synchronised sensor, accepted",
         noSync,
         {},
         {"--allow-unmoved"},
         0,
         "gives no synchronised track; points are not moved by sensor samples"},
        {"no samples", noSamples, {}, {}, 1, "gives no sensor samples"},
        {"--sensors, none beside", {}, sensors_, {"--sensors", "{named}"}, 0, ""},
        {"--sensors wins over a broken file beside",
         cut,
         sensors_,
         {"--sensors", "{named}"},
         0,
         ""},
        {"--sensors names a missing file",
         sensors_,
         {},
         {"--sensors", "{named}", "--allow-unmoved"},
         1,
         "sensor position file {named} cannot be read: no such file"},
        {"--sensors names a file cut short",
         {},
         cut,
         {"--sensors", "{named}"},
         1,
         "sensor position file {named} cannot be read completely: it is not well-formed XML"},
        {"--sensors names a file without sync",
         {},
         noSync,
         {"--sensors", "{named}"},
         1,
         "sensor position file {named} gives no synchronised track"},
    };
    // Numbers the folders rule0, rule1 and so on, as the cases' names hold spaces and commas and
    // some begin with dashes.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scan = scanIn("rule" + std::to_string(n++), c.beside);
        const fs::path folder = fs::path(scan).parent_path();
        const std::string beside = (folder / "scan.user.qnpos").string();
        const std::string named = (folder / "elsewhere.xml").string();
        if (c.named) testsupport::writeFile(named, *c.named);
        const std::string report = (folder / "r.json").string();
        std::vector<std::string> args{"georef", scan, "--no-progress", "--report", report};
        for (const std::string& a : c.args) args.push_back(replaceAll(a, "{named}", named));
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const std::string message =
            replaceAll(replaceAll(c.message, "{beside}", beside), "{named}", named);
        // For a case without a message this holds whatever was printed, as an empty text is found
        // at position 0. Its exit code, cloud and summary are what is checked.
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // Without -o the cloud goes beside the scan as scan.ply. A failed run must not leave one
        // there.
        EXPECT_EQ(fs::exists(folder / "scan.ply"), c.exitCode == 0);
        // The report is read for failed runs as well: a refused scan is listed under "failed", not
        // under "scans".
        const auto scans = readJson(report);
        if (c.exitCode != 0) {
            // ASSERT, not EXPECT, since the next line takes the first element. One line in all
            // also means that no warning comes with the error.
            ASSERT_EQ(r.errLines().size(), 1u) << r.err;
            EXPECT_EQ(r.errLines()[0].rfind("qnworld georef: " + scan + ": ", 0), 0u) << r.err;
            EXPECT_EQ(scans["failed"].size(), 1u);
            continue;
        }
        const auto summary = scans["scans"].at(0);
        // No message means that the samples were used. The summary then names the file they came
        // from, which is the --sensors one where both files are there.
        if (c.message.empty()) {
            EXPECT_EQ(summary["sensorFile"], c.named ? named : beside);
            // The samples cover 6 s: the 4 s of the scan and 1 s on either side. 601 fits 600
            // steps of 0.01 s and the sample at the far end.
            EXPECT_EQ(summary["samples"], 601);
        } else {
            // The runs that succeed with a warning are those whose points were accepted unmoved,
            // so the summary must not claim a synchronisation.
            EXPECT_EQ(summary["sync"]["kind"], "none");
        }
    }
}

// A sensor file refused for its size is an error, however many samples a
// file of that size might have held (a sparse file: no disk is used).
TEST_F(StrictRun, SensorFileOverTheSizeCapIsAnError) {
    // The empty text makes scanIn create the file; resize_file needs one that exists.
    const std::string scan = scanIn("huge", std::string());
    // One byte more than 2^36, or 68719476737 bytes. The shift is done on a uintmax_t, as an int
    // is too narrow for it.
    fs::resize_file(fs::path(scan).replace_extension(".user.qnpos"), (std::uintmax_t{1} << 36) + 1);
    // --allow-unmoved is given to show that it does not turn this error into a warning.
    const auto r = runTool({"georef", scan, "--no-progress", "--allow-unmoved"});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.errLines().size(), 1u) << r.err;
    EXPECT_NE(r.err.find("cannot be read completely: too large to read"), std::string::npos)
        << r.err;
}

TEST_F(StrictRun, FileThatCannotBeOpenedIsAnErrorWithItsReason) {
    // No sensor file is written, which leaves its name free for the folder made on the next line.
    // The path exists, so this is not the case of a missing file, which info or georef might treat
    // in another way.
    const std::string scan = scanIn("folder", {});
    fs::create_directories(fs::path(scan).replace_extension(".user.qnpos"));
    for (const std::string command : {"georef", "info"}) {
        SCOPED_TRACE(command);
        const auto r = runTool({command, scan});
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_NE(r.err.find("cannot be read: it is a folder"), std::string::npos) << r.err;
    }
}

// The plain and the JSON form must both refuse the file, rather than print what could be read of
// its first half.
TEST_F(StrictRun, InfoRefusesAFileCutShort) {
    const std::string scan = scanIn("info-cut", sensors_.substr(0, sensors_.size() / 2));
    for (const bool json : {false, true}) {
        const auto r = json ? runTool({"info", scan, "--json"}) : runTool({"info", scan});
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_NE(r.err.find("cannot be read completely: it is not well-formed XML"),
                  std::string::npos)
            << r.err;
    }
}

// Samples for scan seconds 1 to 3 only: the first and the last second of
// the scan lie outside them, the farthest point 1 s from its sample.
TEST_F(StrictRun, GapLimitAndPointsOutsideTheSamples) {
    // Sensor time is scan time plus 12.5 s, so 13.5 to 15.5 keeps the samples of scan seconds 1 to
    // 3.
    const std::string scan = scanIn("gap", testsupport::samplesWithin(sensors_, 13.5, 15.5));
    const fs::path folder = fs::path(scan).parent_path();
    const std::string report = (folder / "r.json").string();

    // With neither option the points outside the samples are kept: they take the first or last
    // sample, and the run succeeds with a warning.
    auto r = runTool({"georef", scan, "--no-progress", "--report", report});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("after the last sensor sample took the nearest end sample"),
              std::string::npos)
        << r.err;
    // The key stands in the report only when a limit was given, so its absence differs from a
    // count of 0.
    EXPECT_FALSE(readJson(report)["scans"].at(0).contains("pointsBeyondMaxGap"));

    // The cloud gets a name of its own because the run before has already written scan.ply, which
    // would hide whether this one left a file.
    r = runTool({"georef", scan, "--no-progress", "--fail-outside", "-o",
                 (folder / "outside.ply").string()});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.errLines().size(), 1u) << r.err;
    EXPECT_NE(r.err.find("after the last sensor sample (--fail-outside)"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(folder / "outside.ply"));

    // Half a second: the points of the first and last half second go.
    r = runTool({"georef", scan, "--no-progress", "--report", report, "--max-gap", "0.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(" points farther than 0.5 s from a sensor sample left out"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" beyond the gap limit of 0.5000 s)"), std::string::npos) << r.err;
    const auto summary = readJson(report)["scans"].at(0);
    const auto beyond = summary["pointsBeyondMaxGap"].get<std::uint64_t>();
    // Points kept and points left out must add up to the 400 x 10 simulated ones, so none is
    // dropped without being counted.
    EXPECT_EQ(summary["points"].get<std::uint64_t>() + beyond, 4000u);
    // Samples cover seconds 1 to 3, so a limit of 0.5 s reaches from 0.5 to 3.5. The half second
    // lost at each end is 1 s of the 4 s, or 1000 of 4000 points. The tolerance of 20 is two lines
    // of 10 points.
    EXPECT_NEAR(static_cast<double>(beyond), 1000.0, 20.0);
    EXPECT_EQ(summary["maxGap"], 0.5);
    EXPECT_LE(summary["largestSampleGap"].get<double>(), 0.5);

    // With the limit, points no sample moved are left out too: nothing is left.
    const std::string bare = scanIn("gap-bare", {});
    // --allow-unmoved alone would let this scan without a sensor file pass. The limit still
    // applies: with no sample at all, each of the 4000 points counts as too far from one.
    r = runTool({"georef", bare, "--no-progress", "--allow-unmoved", "--max-gap", "0.5"});
    EXPECT_EQ(r.exitCode, 1);
    // The three counts tell the reasons apart: the points had range and finite coordinates, and
    // went for their distance from a sample alone.
    EXPECT_NE(r.err.find("scan has no usable point: 0 without range, 0 without finite "
                         "coordinates, 4000 farther than 0.5 s from a sensor sample"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(fs::path(bare).replace_extension(".ply")));
}

// The scan and its sensor file are good here, so the options alone cause the error. In the first
// case one sensor file is named for two scans. nan and inf are refused although number parsers
// commonly accept both words.
TEST_F(StrictRun, OptionsThatCannotApplyAreUsageErrors) {
    const std::string scan = scanIn("usage", sensors_);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"georef", scan, scan, "--sensors", scan}, "--sensors names one sensor position file"},
        {{"georef", scan, "--max-gap", "0"}, "--max-gap: 0 is not a number above 0"},
        {{"georef", scan, "--max-gap", "nan"}, "--max-gap: nan is not a number above 0"},
        {{"georef", scan, "--max-gap", "inf"}, "--max-gap: inf is not a number above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = runTool(c.args);
        // Exit code 2 marks a command line that cannot be used; a scan that fails while it is
        // processed gives 1, as in the tests above.
        EXPECT_EQ(r.exitCode, 2);
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
