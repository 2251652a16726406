// `qnworld info` reads the sensor position file through the plug-in's own
// reader: the sample count the plug-in uses, and the plug-in's refusal (exit
// 1, one line) for every file the plug-in refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "AppHarness.h"
#include "simulator/Simulator.h"
#include "support/SimulatedScanSuite.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

class InfoOnSensorFile : public testsupport::SimulatedScanSuite<InfoOnSensorFile> {
public:
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 20;
        options.pointsPerLine = 10;
        return options;
    }

protected:
    static void writeSensorFile(const std::string& bytes) {
        testsupport::writeFile(fs::path(scan_).replace_extension(".user.qnpos"), bytes);
    }
};

// Comments and processing instructions inside data groups are no samples:
// every sensor reports the count the combined track holds.
TEST_F(InfoOnSensorFile, CountsTheSamplesThePluginUses) {
    std::string odd = sensors_;
    for (std::size_t at = odd.find("</data>"); at != std::string::npos;
         at = odd.find("</data>", at + 40)) {
        odd.insert(at, "<!-- note --><?pi x?>");
    }
    writeSensorFile(odd);
    const auto r = runTool({"info", scan_, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out)["sensorFile"];
    const int combined = j["combined"]["samples"].get<int>();
    EXPECT_GT(combined, 0);
    for (const auto& sensor : j["sensors"]) {
        if (sensor["use"].get<bool>()) {
            EXPECT_EQ(sensor["samples"].get<int>(), combined) << sensor;
        }
    }
}

// Files that crashed info, made it read past its buffer or took it minutes
// and gigabytes: each is refused as the plug-in refuses it, quickly.
TEST_F(InfoOnSensorFile, FilesThePluginRefusesAreRefused) {
    const std::size_t rootEnd = sensors_.rfind("</qn>");
    ASSERT_NE(rootEnd, std::string::npos);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        // End tags inside a comment do not lower the nesting depth.
        {"deep nesting after a comment",
         "<!--" + repeat("</a>", 1000) + "-->" + sensors_.substr(0, rootEnd) +
             repeat("<a>", 60000) + repeat("</a>", 60000) + "</qn>",
         "nested more than 128 deep"},
        {"a lead byte followed by ASCII at the end", sensors_ + "\xC3x",
         "UTF-8 sequence cut short"},
        {"a lead byte at the very end", sensors_ + "\xE2\x82", "UTF-8 sequence cut short"},
        {"many attributes on one element",
         sensors_.substr(0, rootEnd) + "<a" + repeat(" a=\"1\"", 200000) + "/></qn>",
         "more than 64 attributes"},
        // 64 MiB of empty elements, just past the node cap: refused rather
        // than parsed into gigabytes.
        {"millions of empty elements",
         sensors_.substr(0, rootEnd) + repeat("<a/>", 16'000'001) + "</qn>",
         "more than 16 million nodes"},
        {"no sensors element", "<qn><datas/></qn>", "no \"sensors\" element"},
    };
    for (const auto& c : cases) {
        writeSensorFile(c.bytes);
        for (const bool json : {false, true}) {
            const auto r = json ? runTool({"info", scan_, "--json"}) : runTool({"info", scan_});
            EXPECT_EQ(r.exitCode, 1) << c.name;
            ASSERT_EQ(r.errLines().size(), 1u) << c.name << ": " << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
            if (!json) {
                EXPECT_NE(r.out.find("unreadable"), std::string::npos) << c.name;
            }
        }
    }
    writeSensorFile(sensors_);
}

}  // namespace
