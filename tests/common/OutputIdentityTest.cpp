// Outputs against inputs: every spelling of one file is found, whether the
// file exists or is still to be made; distinct files are never confused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/OutputIdentity.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A folder with a scan, a hard link and symbolic links to it, a linked
// folder, and a dangling link; the tests run inside it so that relative
// names mean something.
class RunFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        testsupport::writeFile("scan.qns", "scan");
        testsupport::writeFile("other.qns", "other");
        fs::create_directory("sub");
        fs::create_hard_link("scan.qns", "sub/hard.qns");
        fs::create_symlink("scan.qns", "link.qns");
        fs::create_symlink("../scan.qns", "sub/uplink.qns");
        fs::create_directory_symlink("sub", "subalias");
        fs::create_symlink("made.ply", "dangling.ply");
    }
    void TearDown() override { fs::current_path(previous_); }
    std::string abs(const std::string& name) const { return (dir_.path() / name).string(); }

    testsupport::TempDir dir_;
    fs::path previous_;
};

TEST_F(RunFilesTest, SpellingsOfOneFileAreOneFile) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"scan.qns", "scan.qns", true},
        {"scan.qns", "./scan.qns", true},
        {"scan.qns", ".//scan.qns", true},
        {"scan.qns", "sub/../scan.qns", true},
        {"scan.qns", abs("scan.qns"), true},
        {"scan.qns", abs("sub//..//scan.qns"), true},
        {"scan.qns", "link.qns", true},
        {"scan.qns", "sub/uplink.qns", true},
        {"scan.qns", "sub/hard.qns", true},
        {"scan.qns", "subalias/hard.qns", true},
        {"scan.qns", "other.qns", false},
        // Names not made yet: what the run would create.
        {"a.ply", "./a.ply", true},
        {"a.ply", abs("a.ply"), true},
        {"sub/a.ply", "subalias/a.ply", true},
        {"sub/a.ply", "sub//a.ply", true},
        {"made.ply", "dangling.ply", true},
        {"a.ply", "b.ply", false},
        {"sub/a.ply", "a.ply", false},
        {"missing/a.ply", "missing/./a.ply", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qnworld::sameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
        EXPECT_EQ(qnworld::sameFile(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
}

TEST_F(RunFilesTest, NamesTheFirstOutputThatReplacesAnInputOrAnotherOutput) {
    struct Case {
        std::vector<std::string> inputs, outputs;
        std::string error;  // empty: no clash
    };
    const std::vector<Case> cases = {
        {{"scan.qns"}, {"scan.ply", "report.json"}, ""},
        {{"scan.qns"}, {"scan.qns"}, "scan.qns: the output 0 would replace the input 0"},
        {{"other.qns", "scan.qns"},
         {"a.ply", "./link.qns"},
         "./link.qns: the output 1 would replace the input 1 scan.qns"},
        {{"scan.qns"},
         {"a.ply", "b.ply", abs("a.ply")},
         abs("a.ply") + ": the output 2 would replace the output 0 a.ply"},
        // An output is compared with the inputs before the earlier outputs.
        {{"scan.qns"},
         {"scan.qns", "sub/hard.qns"},
         "scan.qns: the output 0 would replace the input 0"},
        // An empty name is left to the option parser.
        {{""}, {"", "a.ply"}, ""},
    };
    for (const Case& c : cases) {
        qnworld::RunFiles files;
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
            files.addInput(c.inputs[i], "input " + std::to_string(i));
        for (std::size_t i = 0; i < c.outputs.size(); ++i)
            files.addOutput(c.outputs[i], "output " + std::to_string(i));
        std::string error;
        EXPECT_EQ(files.check(error), c.error.empty()) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
