// Text copied from input files or options never reaches a terminal or a
// header line as a control character: every field `info` shows is escaped,
// and a CRS whose WKT holds one is refused before a cloud is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "qnworld/qnstandin/ScanData.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "support/ScanBuilder.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The first control byte of `text` other than the line ends, or 0.
char controlByte(const std::string& text) {
    for (const char c : text) {
        // Where `char` is signed, a UTF-8 byte such as 0xC3 would be negative and count as below
        // 0x20; the cast keeps bytes from 0x80 up out of the result.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) return c;
    }
    return 0;
}

// The search goes on behind the inserted text, so a `to` that contains `from` isn't replaced
// again. `from` must not be empty: it would match at every position and the loop wouldn't end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A file's bytes with `from` replaced by `to`, written back.
void patchFile(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = testsupport::readFile(path);
    // Without the text the case would run on an unchanged file. The ASSERT leaves only this
    // function, so the caller still goes on to run the tool.
    ASSERT_NE(bytes.find(from), std::string::npos) << path;
    replaceAll(bytes, from, to);
    testsupport::writeFile(path, bytes);
}

class ControlCharacters : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the change, so that TearDown can leave the temporary folder before `dir_`
        // is destroyed. The tests use paths relative to that folder, and these also appear in the
        // expected output.
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        ASSERT_EQ(clitest::runTool({"simulate", "in", "--lines", "20", "--points", "10"}).exitCode,
                  0);
    }
    void TearDown() override { fs::current_path(previous_); }

    testsupport::TempDir dir_;
    fs::path previous_;
};

TEST_F(ControlCharacters, InfoEscapesEveryTextFieldItCopiesFromAFile) {
    struct Case {
        const char* field;
        std::function<void()> make;
        std::vector<std::string> args;
        std::string shown;  // a part of the output
    };
    // The cases run in this order in one folder, and one builds on another: "PLY CRS comment"
    // makes nothing and reads the in/c.ply written by the case before it.
    const std::vector<Case> cases = {
        {"sensor unit",
         [] { patchFile("in/scan.user.qnpos", "unit=\"m\"", "unit=\"m\x1b[31m\a\""); },
         {"info", "in/scan.qns"},
         "unit \"m\\x1B[31m\\x07\""},
        {"scan file name",
         [] { fs::copy_file("in/scan.qns", "in/e\x1b]0;title\a.qns"); },
         {"info", "in/e\x1b]0;title\a.qns"},
         "scan in/e\\x1B]0;title\\x07.qns"},
        {"part file name",
         [] {
             qnworld::standin::ScanData data = testsupport::ScanBuilder(2, 3).build();
             data.parts = {{"p\a1.qns", 1},
                           {"p\x1b"
                            "2.qns",
                            1}};
             std::string error;
             ASSERT_TRUE(qnworld::standin::writeScan("in/multi.qns", data, error)) << error;
         },
         {"info", "in/multi.qns"},
         "in/p\\x07"
         "1.qns: lines 0 + 1\n  in/p\\x1B"
         "2.qns: lines 1 + 1"},
        {"PLY property name and CRS comment",
         [] {
             testsupport::writeFile("in/c.ply",
                                    "ply\nformat ascii 1.0\ncomment crs PROJCS[\"bell\a\x1b[2J\"]\n"
                                    "element vertex 1\nproperty float x\x1b[1m\n"
                                    "property float y\nproperty float z\nend_header\n1 2 3\n");
         },
         {"info", "in/c.ply"},
         "x\\x1B[1m: float"},
        {"PLY CRS comment", [] {}, {"info", "in/c.ply"}, "CRS: bell\\x07\\x1B[2J (WKT)"},
        {"LAS WKT",
         [] {
             ASSERT_EQ(clitest::runTool({"georef", "--no-progress", "in/scan.qns", "--crs",
                                         "EPSG:32633", "-o", "in/c.las"})
                           .exitCode,
                       0);
             // ESC takes the place of the space, so the name keeps its 12 bytes and the lengths
             // and offsets stored in the LAS file still hold.
             patchFile("in/c.las", "UTM zone 33N",
                       "UTM zone\x1b"
                       "33N");
         },
         {"info", "in/c.las"},
         "CRS: WGS 84 / UTM zone\\x1B"
         "33N (WKT)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        c.make();
        const clitest::RunResult r = clitest::runTool(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
        EXPECT_EQ(controlByte(r.out), 0) << r.out;
        EXPECT_EQ(controlByte(r.err), 0) << r.err;
    }
}

TEST_F(ControlCharacters, ACrsWhoseWktHoldsALineBreakIsRefusedBeforeACloudIsWritten) {
    ASSERT_EQ(clitest::runTool({"georef", "--no-progress", "in/scan.qns", "--crs", "EPSG:32633",
                                "-o", "in/good.ply"})
                  .exitCode,
              0);
    const std::string ply = testsupport::readFile("in/good.ply");
    // 12 is the length of "comment crs ", so the WKT runs from there to the line's end.
    const std::size_t start = ply.find("comment crs ") + 12;
    std::string wkt = ply.substr(start, ply.find('\n', start) - start);
    const std::string name = "WGS 84 / UTM zone 33N";
    for (const std::string& broken : {std::string("zone\n33N"), std::string("zone\x1b[2J")}) {
        std::string bad = wkt;
        // The name must occur in the WKT: `replace` throws when `find` gives npos.
        bad.replace(bad.find(name), name.size(), broken);
        const clitest::RunResult r = clitest::runTool(
            {"georef", "--no-progress", "in/scan.qns", "--crs", bad, "-o", "x.ply"});
        EXPECT_EQ(r.exitCode, 2) << r.out;
        // `controlByte` lets line ends pass, so it is this count that shows the line break in the
        // first WKT wasn't echoed.
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_NE(r.err.find("the coordinate system's WKT holds a control character"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(controlByte(r.err), 0) << r.err;
        EXPECT_FALSE(fs::exists("x.ply"));
    }
}

}  // namespace
