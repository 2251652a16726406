// Every command refuses, before it writes anything, a run one of whose
// outputs (cloud, log, report, matrix, encoder file, sensor position file) is
// one of its inputs (scan and its parts, sensor position file, trajectory) or
// another output, however the two are spelled; the files stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "qnworld/qnstandin/ScanData.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "support/ScanBuilder.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// What every file under `folder` holds, and where every link points.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Keyed by path in a sorted map, so two snapshots compare equal whatever order the directory
    // is read in.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Links must be tested first, because is_regular_file() follows them: a link to a file
        // would otherwise be recorded by its target's content, and swapping the link for a copy
        // would go unnoticed.
        if (entry.is_symlink())
            files[entry.path().string()] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[entry.path().string()] = testsupport::readFile(entry.path());
    }
    return files;
}

// A helper using ASSERT has to return void, and a failure ends only the helper, not the test that
// called it.
void writeScanFile(const std::string& path, qnworld::standin::ScanData data) {
    std::string error;
    ASSERT_TRUE(qnworld::standin::writeScan(path, data, error)) << error;
}

TEST(GeorefRunFiles, OutputsThatReplaceInputsOrEachOtherAreRefused) {
    testsupport::TempDir dir;
    const fs::path previous = fs::current_path();
    // The cases need relative names in several spellings, and the messages must repeat them as
    // typed. The working folder belongs to the whole process, so it is put back at the end.
    fs::current_path(dir.path());
    ASSERT_EQ(clitest::runTool({"simulate", "in", "--lines", "20", "--points", "10"}).exitCode, 0);
    // Two scans that differ only in extension both get in/a.ply as their default output. Each has
    // its own sensor position file, so the clash of outputs is the only thing to refuse.
    fs::copy_file("in/scan.qns", "in/a.qns");
    fs::copy_file("in/scan.user.qnpos", "in/a.user.qnpos");
    fs::copy_file("in/scan.qns", "in/a.scan");
    fs::copy_file("in/scan.user.qnpos", "in/a.scan.user.qnpos");
    // A scan whose own name is the one its log would get.
    fs::copy_file("in/scan.qns", "in/run.log");
    // Sensor position data under a cloud's extension, so that -o can name the same file as
    // --sensors.
    fs::copy_file("in/scan.user.qnpos", "in/s.ply");
    // The link's target is relative to the link's folder, so in/scan.log leads to in/scan.qns and
    // a log written through it would land in the scan.
    fs::create_symlink("scan.qns", "in/scan.log");
    // Two names of one file with no link to resolve: comparing paths, even resolved ones, cannot
    // show that they are the same.
    fs::create_hard_link("in/scan.qns", "in/hard.qns");
    const std::string absolute = (dir.path() / "in/scan.qns").string();
    struct Case {
        std::vector<std::string> args;
        std::string error;  // after "qnworld georef: "
    };
    // A message starts with the output as it was spelled and adds the other file's name when that
    // is spelled differently. Thus ./in/scan.qns is followed by "the scan in/scan.qns", while
    // in/run.log, spelled alike on both sides, ends at "the scan".
    const std::vector<Case> cases = {
        {{"in/scan.qns", "--report", "./in/scan.qns"},
         "./in/scan.qns: the report would replace the scan in/scan.qns"},
        {{"in/scan.qns", "--report", "in//scan.user.qnpos"},
         "in//scan.user.qnpos: the report would replace the sensor position file "
         "in/scan.user.qnpos"},
        {{"in/scan.qns", "-o", "in/x.ply", "--report", "in/./x.ply"},
         "in/./x.ply: the report would replace the output in/x.ply"},
        {{"in/scan.qns", "--sensors", "in/s.ply", "-o", "in/./s.ply"},
         "in/./s.ply: the output would replace the sensor position file in/s.ply"},
        {{"in/scan.qns", "--log"}, "in/scan.log: the log would replace the scan in/scan.qns"},
        {{"in/run.log", "--log", "-o", "in/r.ply", "--sensors", "in/scan.user.qnpos"},
         "in/run.log: the log would replace the scan"},
        {{"in/a.qns", "in/a.scan"},
         "in/a.ply: the output of in/a.scan would replace the output of in/a.qns"},
        {{"in/hard.qns", "--report", absolute},
         absolute + ": the report would replace the scan in/hard.qns"},
    };
    // Taken once for all cases. The keys are paths, so an added file such as in/x.ply shows up as
    // well as a changed one.
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator("in"))
        before[entry.path().string()] = testsupport::readFile(entry.path());
    for (const Case& c : cases) {
        std::vector<std::string> args = {"georef", "--no-progress"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const clitest::RunResult r = clitest::runTool(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.errLines(), std::vector<std::string>{"qnworld georef: " + c.error});
        std::map<std::string, std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator("in"))
            after[entry.path().string()] = testsupport::readFile(entry.path());
        // The first two arguments are the same for each case, so args[2] is the case's first scan.
        EXPECT_EQ(after, before) << args[2];
    }
    fs::current_path(previous);
}

// The other commands, and georef over the parts of a multi-part scan.
TEST(RunFilesOfEveryCommand, OutputsThatReplaceInputsOrEachOtherAreRefused) {
    testsupport::TempDir dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    ASSERT_EQ(clitest::runTool({"simulate", "in", "--lines", "20", "--points", "10"}).exitCode, 0);
    {
        qnworld::standin::ScanData multi = testsupport::ScanBuilder(2, 3).build();
        // The parts are only listed in the scan and never created here, so the refusal has to rest
        // on their names. These are taken relative to the scan's folder: p2.ply means in/p2.ply.
        multi.parts = {{"p1.qns", 1}, {"p2.ply", 1}};
        writeScanFile("in/multi.qns", multi);
        const auto encoders = [] {
            return testsupport::ScanBuilder(2, 3)
                .modelName(qnworld::standin::kProfilerEncModelName)
                .build();
        };
        writeScanFile("in/enc.qns", encoders());
        qnworld::standin::ScanData twoParts = encoders();
        // The encoder file of the part e1.qns would be e1.enc, which is the name of the second
        // part.
        twoParts.parts = {{"e1.qns", 1}, {"e1.enc", 1}};
        writeScanFile("in/parts.qns", twoParts);
        qnworld::standin::ScanData sameEnc = encoders();
        // Both f.qns and f lead to the encoder file f.enc, so two outputs of one run collide.
        sameEnc.parts = {{"f.qns", 1}, {"f", 1}};
        writeScanFile("in/same.qns", sameEnc);
    }
    // With --suffix _x the encoder file of enc.qns is enc_x.enc, here a link back to the scan
    // itself.
    fs::create_symlink("enc.qns", "in/enc_x.enc");
    testsupport::writeFile("in/traj.csv", "time,x,y,z,heading\n1,0,0,0,0\n2,1,0,0,0\n");
    // The trajectory is reachable under a second name by symbolic link and under a third by hard
    // link, so both kinds are tried as the output.
    fs::create_symlink("traj.csv", "in/t.qnpos");
    fs::create_hard_link("in/traj.csv", "in/hard.qnpos");
    fs::create_directory("sim");
    // The link dangles, since sim/scan.qns does not exist until simulate writes it. The clash is
    // between two outputs and must be found before either exists.
    fs::create_symlink("scan.qns", "sim/scan.user.qnpos");
    fs::create_directory("sim2");
    // Here both outputs exist already as one file, and its old content has to survive the refusal.
    testsupport::writeFile("sim2/scan.qns", "older scan");
    fs::create_hard_link("sim2/scan.qns", "sim2/scan.truth.json");
    const std::string absolute = (dir.path() / "in/traj.csv").string();
    struct Case {
        std::vector<std::string> args;
        std::string error;  // after "qnworld "
    };
    const std::vector<Case> cases = {
        {{"georef", "--no-progress", "in/multi.qns", "-o", "./in/p2.ply"},
         "georef: ./in/p2.ply: the output would replace the part of the scan in/multi.qns "
         "in/p2.ply"},
        {{"georef", "--no-progress", "in/multi.qns", "--report", "in//p1.qns"},
         "georef: in//p1.qns: the report would replace the part of the scan in/multi.qns "
         "in/p1.qns"},
        {{"level", "in/multi.qns", "--matrix", "in/p1.qns"},
         "level: in/p1.qns: the matrix would replace the part of the scan"},
        {{"level", "in/scan.qns", "--matrix", "./in/scan.user.qnpos"},
         "level: ./in/scan.user.qnpos: the matrix would replace the sensor position file "
         "in/scan.user.qnpos"},
        {{"level", "in/scan.qns", "-o", "in/l.ply", "--matrix", (dir.path() / "in/l.ply").string()},
         "level: " + (dir.path() / "in/l.ply").string() +
             ": the matrix would replace the output in/l.ply"},
        {{"enc", "in/enc.qns", "--suffix", "_x"},
         "enc: in/enc_x.enc: the encoder file would replace the scan in/enc.qns"},
        {{"enc", "in/parts.qns"}, "enc: in/e1.enc: the encoder file would replace the part"},
        {{"enc", "in/same.qns"}, "enc: in/f.enc: the encoder file would replace the encoder file"},
        {{"trajectory", "in/traj.csv", "-o", "in/t.qnpos"},
         "trajectory: in/t.qnpos: the output would replace the trajectory in/traj.csv"},
        {{"trajectory", "in/traj.csv", "-o", "in/hard.qnpos"},
         "trajectory: in/hard.qnpos: the output would replace the trajectory in/traj.csv"},
        {{"trajectory", "./in//traj.csv", "-o", absolute},
         "trajectory: " + absolute + ": the output would replace the trajectory ./in//traj.csv"},
        {{"simulate", "sim"},
         "simulate: sim/scan.user.qnpos: the sensor position file would replace the scan "
         "sim/scan.qns"},
        {{"simulate", "sim2"},
         "simulate: sim2/scan.truth.json: the ground truth would replace the scan sim2/scan.qns"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case and over the whole temporary folder, so sim and sim2 are
        // covered too. The dangling link in sim is recorded by where it points, which needs no
        // target.
        const std::map<std::string, std::string> before = snapshot(dir.path());
        const clitest::RunResult r = clitest::runTool(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        // All of stderr is compared, so a second line, such as one from work already begun, would
        // fail the case.
        EXPECT_EQ(r.errLines(), std::vector<std::string>{"qnworld " + c.error});
        EXPECT_EQ(snapshot(dir.path()), before) << c.error;
    }
    fs::current_path(previous);
}

}  // namespace
