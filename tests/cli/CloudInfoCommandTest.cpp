// `info` on a cloud file, and a cloud given where a command wants a scan,
// through the tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppHarness.h"
#include "cloud/CloudFile.h"
#include "support/TestSupport.h"

namespace {

using qnworld::WorldPoint;
using testsupport::readFile;
using testsupport::writeFile;

// The `info` test looks for "3 points" in the output, so adding or removing a point here changes
// that expectation too.
std::vector<WorldPoint> points() {
    return {{612345.678, 5400000.123, 301.005, 255, 0, 0, 0, 0, 0.0f, 0.0},
            {612340.001, 5400012.5, 299.999, 0, 128, 255, 0, 1, 0.0f, 0.5},
            {612351.25, 5399998.007, 305.432, 10, 20, 30, 7, 359, 0.0f, 12.25}};
}

class CloudInfoCommandTest : public ::testing::Test {
protected:
    // The calls differ only in the name's extension, which is what makes the file LAS or PLY. The
    // check is an EXPECT because an ASSERT can't stand in a function that returns a value; after a
    // failed write the test goes on with the path.
    std::string write(const std::string& name, const std::vector<WorldPoint>& cloud) {
        const std::string path = (dir_.path() / name).string();
        std::string error;
        EXPECT_TRUE(qnworld::cloud::writeCloud(path, cloud, error)) << error;
        return path;
    }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    testsupport::TempDir dir_;
};

TEST_F(CloudInfoCommandTest, InfoPrintsACloudAndFailsInOneLineOnACutOne) {
    const std::string las = write("w.las", points());
    const clitest::RunResult text = clitest::runTool({"info", las});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("LAS 1.4, point format 7, 44-byte records, 3 points"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("CRS: none"), std::string::npos) << text.out;
    const clitest::RunResult json = clitest::runTool({"info", "--json", write("w.ply", points())});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"format\": \"PLY\""), std::string::npos) << json.out;

    // A LAS 1.4 header takes 375 bytes, so 300 bytes end inside it, before the first point record.
    writeFile(path("cut.las"), readFile(las).substr(0, 300));
    const clitest::RunResult cut = clitest::runTool({"info", path("cut.las")});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_EQ(cut.out, "");
    // Stops here unless there is exactly one line, as the next check reads element 0.
    ASSERT_EQ(cut.errLines().size(), 1u) << cut.err;
    // `rfind` from position 0 can match only at the start, so this tests a prefix and leaves the
    // words after "cut short" open.
    EXPECT_EQ(cut.errLines()[0].rfind("qnworld info: " + path("cut.las") + ": cut short", 0), 0u)
        << cut.err;
}

TEST_F(CloudInfoCommandTest, ACloudGivenAsAScanIsNamed) {
    const std::string las = write("s.las", points());
    const std::string ply = write("s.ply", points());
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"level", las}, "qnworld level: " + las + ": not a .qns scan (this is a LAS file)"},
        {{"enc", ply}, "qnworld enc: " + ply + ": not a .qns scan (this is a PLY file)"},
    };
    for (const auto& c : cases) {
        const clitest::RunResult r = clitest::runTool(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0];
        // The whole of stderr is compared, so a second line or a missing line end fails too.
        EXPECT_EQ(r.err, c.expected + "\n");
    }
}

}  // namespace
