// georef and info on a simulated scan whose sensor position file has timing
// faults: each is named with its count on standard error; georef refuses
// the scan, as its points would take the wrong samples.
#include <gtest/gtest.h>

#include <filesystem>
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
using testsupport::writeFile;

// `text` with its `nth` (from 0) occurrence of `what` replaced by `with`.
std::string replaceNth(std::string text, const std::string& what, const std::string& with,
                       int nth) {
    std::size_t at = text.find(what);
    for (int i = 0; i < nth && at != std::string::npos; ++i) at = text.find(what, at + 1);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// What the `command`'s lines on standard error say about the sensor
// position file beside `scan`, without the prefix that names both.
std::vector<std::string> linesAbout(const clitest::RunResult& r, const std::string& command,
                                    const std::string& scan) {
    const std::string prefix = "qnworld " + command + ": " + scan + ": sensor position file " +
                               (fs::path(scan).parent_path() / "scan.user.qnpos").string() + ": ";
    std::vector<std::string> lines;
    for (const std::string& line : r.errLines())
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

class TimingFaults : public testsupport::SimulatedScanSuite<TimingFaults> {
public:
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 40;
        options.pointsPerLine = 8;
        return options;
    }
    static fs::path scanFolder() { return dir_ / "sim"; }

protected:
    // The simulated scan beside `sensors` as its sensor position file, in a
    // folder of its own; returns the scan's path.
    static std::string scanWith(const std::string& name, const std::string& sensors) {
        const fs::path dir = dir_ / name;
        fs::create_directories(dir);
        fs::copy_file(scan_, dir / "scan.qns");
        writeFile(dir / "scan.user.qnpos", sensors);
        return (dir / "scan.qns").string();
    }
};

TEST_F(TimingFaults, GeorefRefusesAndInfoWarnsNamingEachWithItsCount) {
    const std::string sync = "<data_sync value=\"";
    const std::string nanTime = replaceNth(sensors_, sync + "11.5", sync + "nan\" x=\"", 0);
    const std::string stepBack =
        "sample times earlier than the one before: 1 (points may take the wrong samples)";
    struct Case {
        const char* name;
        std::string sensors;
        std::vector<std::string> faults;  // the first one refuses the scan
    };
    const Case cases[] = {
        {"clean", sensors_, {}},
        {"nan sample time",
         nanTime,
         {"sample times that are not finite numbers: 1 (points may take the wrong samples)"}},
        {"inf sample times in two groups",
         replaceNth(replaceNth(sensors_, sync + "11.6", sync + "inf\" x=\"", 0), sync + "11.6",
                    sync + "-inf\" x=\"", 0),
         {"sample times that are not finite numbers: 2 (points may take the wrong samples)"}},
        {"time out of order", replaceNth(sensors_, sync + "11.60", sync + "11.58", 0), {stepBack}},
        {"nan clock",
         replaceNth(sensors_, "s=\"17.5", "s=\"nan\" x=\"", 0),
         {"used sensor clocks whose seconds are not a finite number: 1 (the times they give are "
          "not finite either)"}},
        {"nan PPS stop",
         replaceNth(sensors_, "<sensor:stop>", "<sensor:stop>nan", 0),
         {"the PPS window's start or stop is not a finite number (its flags and times are "
          "wrong)"}},
        {"two faults",
         replaceNth(nanTime, sync + "11.60", sync + "11.58", 0),
         {"sample times that are not finite numbers: 1 (points may take the wrong samples)",
          stepBack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scan = scanWith(c.name, c.sensors);
        const std::string cloud = (fs::path(scan).parent_path() / "scan.ply").string();
        // --allow-unmoved lets unmoved points pass, not wrongly moved ones.
        for (const bool allowUnmoved : {false, true}) {
            SCOPED_TRACE(allowUnmoved ? "--allow-unmoved" : "strict");
            std::vector<std::string> args{"georef", scan, "--no-progress"};
            if (allowUnmoved) args.push_back("--allow-unmoved");
            const auto r = runTool(args);
            EXPECT_EQ(r.exitCode, c.faults.empty() ? 0 : 1) << r.err;
            EXPECT_EQ(fs::exists(cloud), c.faults.empty());
            // The other faults are warned of first, the first one is the error.
            std::vector<std::string> expected;
            if (!c.faults.empty()) {
                expected.assign(c.faults.begin() + 1, c.faults.end());
                expected.push_back(c.faults.front());
            }
            EXPECT_EQ(linesAbout(r, "georef", scan), expected) << r.err;
            fs::remove(cloud);
        }
        const auto info = runTool({"info", scan});
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_EQ(linesAbout(info, "info", scan), c.faults) << info.err;
    }
}

// --allow-falling-times lets exactly one fault pass, sample times that fall
// back, and says so in the summary and the report; times that are not
// finite stay an error with it.
TEST_F(TimingFaults, FallingTimesPassOnlyWhenAllowedAndAreReported) {
    const std::string sync = "<data_sync value=\"";
    const std::string falling = replaceNth(sensors_, sync + "11.60", sync + "11.58", 0);
    const std::string nanTime = replaceNth(sensors_, sync + "11.5", sync + "nan\" x=\"", 0);
    const std::string notFinite =
        "sample times that are not finite numbers: 1 (points may take the wrong samples)";
    const std::string allowedLine =
        "  sample times earlier than the one before 1, allowed: points take the nearest sample";
    struct Case {
        const char* name;
        std::string sensors;
        bool allow;
        std::string error;  // empty: the run succeeds
        bool reported;      // the summary and the report say falling times were let pass
    };
    const Case cases[] = {
        {"falling, strict", falling, false,
         "sample times earlier than the one before: 1 (points may take the wrong samples)", false},
        {"falling, allowed", falling, true, "", true},
        {"clean, allowed", sensors_, true, "", false},
        {"not finite, allowed", nanTime, true, notFinite, false},
        {"not finite and falling, allowed", replaceNth(nanTime, sync + "11.60", sync + "11.58", 0),
         true, notFinite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scan = scanWith(std::string("allow ") + c.name, c.sensors);
        const fs::path dir = fs::path(scan).parent_path();
        std::vector<std::string> args{"georef", scan, "--no-progress", "--report",
                                      (dir / "report.json").string()};
        if (c.allow) args.push_back("--allow-falling-times");
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, c.error.empty() ? 0 : 1) << r.err;
        EXPECT_EQ(fs::exists(dir / "scan.ply"), c.error.empty());
        const std::vector<std::string> errors = linesAbout(r, "georef", scan);
        EXPECT_EQ(errors,
                  c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error})
            << r.err;
        if (!c.error.empty()) continue;
        EXPECT_EQ(r.err.find(allowedLine) != std::string::npos, c.reported) << r.err;
        const auto report = nlohmann::json::parse(testsupport::readFile(dir / "report.json"));
        const nlohmann::json& summary = report.contains("scans") ? report["scans"][0] : report;
        EXPECT_EQ(summary.contains("fallingSampleTimesAllowed"), c.reported) << report.dump();
        if (c.reported) {
            EXPECT_EQ(summary["fallingSampleTimesAllowed"], 1);
        }
    }
}

// info --json gives the counts of a sensor only where there are any.
TEST_F(TimingFaults, InfoJsonCountsOnlyWhereThereAreAny) {
    const std::string sync = "<data_sync value=\"";
    const std::string scan =
        scanWith("json", replaceNth(replaceNth(sensors_, sync + "11.5", sync + "nan\" x=\"", 0),
                                    sync + "11.60", sync + "11.58", 0));
    const auto r = runTool({"info", scan, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto sensors = nlohmann::json::parse(r.out)["sensorFile"]["sensors"];
    ASSERT_EQ(sensors.size(), 3u);
    EXPECT_EQ(sensors[0]["id"], "AngleZ");
    EXPECT_EQ(sensors[0]["timesNotFinite"], 1);
    EXPECT_EQ(sensors[0]["timesOutOfOrder"], 1);
    EXPECT_FALSE(sensors[1].contains("timesNotFinite"));
    EXPECT_FALSE(sensors[1].contains("timesOutOfOrder"));
}

}  // namespace
