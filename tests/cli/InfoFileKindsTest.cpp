// `qnworld info` tells the files a user meets apart by their first bytes,
// whatever their names: a scan, its sensor position file, a trajectory
// table, a LAS or PLY cloud; each is described, or said in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "AppHarness.h"
#include "cli/FileKind.h"
#include "simulator/Simulator.h"
#include "support/SimulatedScanSuite.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;
using qnworld::app::FileKind;

// Its 20 by 10 scan sits in the folder that scan_ points into, and the tests put their own files
// beside it, so the names they choose must not be those of the scan's files.
class InfoFileKinds : public testsupport::SimulatedScanSuite<InfoFileKinds> {
public:
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 20;
        options.pointsPerLine = 10;
        return options;
    }

protected:
    // Returns the full path because the tests compare the tool's messages with it, character for
    // character.
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string path = (fs::path(scan_).parent_path() / name).string();
        testsupport::writeFile(path, bytes);
        return path;
    }
};

// Name and content disagree on purpose: b.txt is a sensor file behind a byte order mark, blanks
// and a comment, and j.qnpos is a scan because it starts with QNSF. The root element must be qn as
// a whole name, so qnx is unknown. In f.csv the rows hold 5 and 3 numbers, so it is no table.
TEST_F(InfoFileKinds, FirstBytesTellTheKind) {
    const struct {
        const char* name;
        std::string bytes;
        FileKind kind;
        // Numbers in a data row, not counting the header line: 5 for d.csv, 4 for e.txt. Each kind
        // but the table expects 0.
        int columns;
    } cases[] = {
        {"a.xml", "<?xml version=\"1.0\" ?>\n<qn>\n<sensors/></qn>", FileKind::eSensorFile, 0},
        {"b.txt", "\xEF\xBB\xBF  <!-- x -->\n<qn xmlns:sensor=\"u\"><sensors/></qn>",
         FileKind::eSensorFile, 0},
        {"c.xml", "<?xml version=\"1.0\" ?>\n<qnx/>", FileKind::eUnknown, 0},
        {"d.csv", "time,x,y,z,heading\n0,1,2,3,4\n0.1,1,2,3.5,4\n", FileKind::eTrajectoryTable, 5},
        {"e.txt", "0 1 2 3\n0.1\t1\t2\t3\n", FileKind::eTrajectoryTable, 4},
        {"f.csv", "time,x,y,z\n0,1,2,3,4\n0.1,1,2\n", FileKind::eUnknown, 0},
        {"g.csv", "a,b,c,d\ne,f,g,h\n", FileKind::eUnknown, 0},
        {"h.las", "LASF and more", FileKind::eLas, 0},
        {"i.bin", "ply\nformat", FileKind::ePly, 0},
        {"j.qnpos", "QNSF....", FileKind::eScan, 0},
        {"k", "", FileKind::eUnknown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1, a value no case expects, so a call that leaves columns unset fails even
        // where 0 is due.
        int columns = -1;
        EXPECT_EQ(qnworld::app::fileKindOf(file(c.name, c.bytes), columns), c.kind);
        EXPECT_EQ(columns, c.columns);
    }
    int columns = 0;
    // The file l is written, but the path with .missing appended names no file: a file that cannot
    // be opened is told apart from one of unknown content.
    EXPECT_EQ(qnworld::app::fileKindOf(file("l", "") + ".missing", columns), FileKind::eUnreadable);
}

TEST_F(InfoFileKinds, ASensorFileOnItsOwnIsDescribedAsThePluginParsesIt) {
    // replace_extension swaps only the last extension: scan.qns becomes scan.user.qnpos.
    const std::string sensorFile = fs::path(scan_).replace_extension(".user.qnpos").string();
    const auto text = runTool({"info", sensorFile});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.out.rfind("sensor file " + sensorFile + "\n", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("  sensor AngleZ: use yes"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("magic"), std::string::npos) << text.out;

    const auto json = runTool({"info", sensorFile, "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto besideScan = nlohmann::json::parse(runTool({"info", scan_, "--json"}).out);
    const auto alone = nlohmann::json::parse(json.out);
    // The same sensors must come out whether the file is named alone or found beside its scan.
    EXPECT_EQ(alone["sensorFile"]["sensors"], besideScan["sensorFile"]["sensors"]);

    const auto cut = runTool({"info", file("cut.qnpos", "<qn><sensors><sensor>")});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("cut.qnpos: "), std::string::npos) << cut.err;
    // The first line break is also the last character, so the message is exactly one line.
    EXPECT_EQ(cut.err.find('\n'), cut.err.size() - 1) << cut.err;
}

TEST_F(InfoFileKinds, ATableOrAnUnknownFileIsNamedInOneLine) {
    const std::string table = file("track.csv", "time,x,y,z,heading\n0,1,2,3,4\n0.1,1,2,3,4\n");
    const auto r = runTool({"info", table});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, table +
                         ": a trajectory table (delimited text, 5 numbers a row); qnworld "
                         "trajectory makes a sensor position file of it\n");
    const auto other = runTool({"info", file("notes.txt", "hello\n")});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.err, "qnworld info: " + (fs::path(scan_).parent_path() / "notes.txt").string() +
                             ": not a .qns scan, a sensor position file, a LAS or PLY cloud or a "
                             "trajectory table\n");
}

}  // namespace
