/*
 * Checks the line scan simulator from the outside: what simulate() puts on disk, whether the
 * reader and the plug-in accept it, and what is left in the folder when a run fails or two runs
 * collide. The tests that simulate start from small() and change only the options they are about,
 * so expected numbers such as 300 lines or 251 samples hang on that helper and on the defaults it
 * leaves alone. Tests that expect a failure call simulate() directly and search its error text.
 * FileSet, readSet and entriesIn judge a folder by the bytes of its three files and by its number
 * of entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <thread>

#include "SimulatorTestSupport.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "sensors/SensorExternBase.h"
#include "simulator/GroundTruth.h"

namespace qnworld::sim {
namespace {

using qnworld::SyncKind;

SimulationOptions small() {
    SimulationOptions o;
    o.lines = 300;
    o.pointsPerLine = 60;
    return o;
}

TEST(SimulatorFiles, SameSeedSameBytesOtherSeedOtherRanges) {
    const testsupport::TempDir dir;
    SimulationOptions o = small();
    // Range noise is switched on to give the seed something to act on. The seed may change the
    // scan alone: between seeds 3 and 4 the scans must differ while the sensor files stay equal
    // byte for byte.
    o.rangeNoise = 0.002;
    o.seed = 3;
    const SimulatedFiles a = test::simulateInto(o, dir.folder("seed-a"));
    const SimulatedFiles b = test::simulateInto(o, dir.folder("seed-b"));
    o.seed = 4;
    const SimulatedFiles c = test::simulateInto(o, dir.folder("seed-c"));
    EXPECT_EQ(testsupport::readFile(a.scan), testsupport::readFile(b.scan));
    EXPECT_EQ(testsupport::readFile(a.sensors), testsupport::readFile(b.sensors));
    EXPECT_EQ(testsupport::readFile(a.truth), testsupport::readFile(b.truth));
    EXPECT_NE(testsupport::readFile(a.scan), testsupport::readFile(c.scan));
    EXPECT_EQ(testsupport::readFile(a.sensors), testsupport::readFile(c.sensors));
}

// The plug-in reads what the simulator writes: one combined track with a
// sample every 1/sampleRate from 1 s before the first line to 1 s after the
// last, and the header switches for the configuration.
TEST(SimulatorFiles, ScanAndSensorFileAreReadByTheHostAndThePlugin) {
    const testsupport::TempDir dir;
    struct Case {
        const char* what;
        SyncKind sync;
        bool encoder;
        int mode;
        Fault fault;
    };
    const Case cases[] = {
        {"clock", SyncKind::eClock, false, 16, Fault::eNone},
        {"pps", SyncKind::ePps, false, 16, Fault::eNone},
        {"pps-ext", SyncKind::ePps, false, 115, Fault::eNone},
        {"encoder", SyncKind::eClock, true, 16, Fault::eNone},
        {"late-edge-implies-pps", SyncKind::eClock, false, 16, Fault::ePpsEdgeLate},
        {"factor-implies-encoder", SyncKind::eClock, false, 214, Fault::eEncoderFactor}};
    // Each case starts from fresh options and writes to a folder named after it, so no setting,
    // file or log of one case reaches the next.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        SimulationOptions o = small();
        o.sync = test.sync;
        o.encoder = test.encoder;
        o.acquisitionMode = test.mode;
        o.fault = test.fault;
        o.sampleRate = 50.0;
        const SimulatedFiles files = test::simulateInto(o, dir.folder(test.what));
        std::string error;
        std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(files.scan, error);
        ASSERT_TRUE(reader) << error;
        EXPECT_EQ(reader->Lines(), 300);
        EXPECT_EQ(reader->Pixel(), 60);
        EXPECT_EQ(reader->acquisitionMode, test.mode);
        // Modes above 100 are reported as the scanner type themselves (115 and 214 here); the
        // lower mode 16 comes back as type 16.
        EXPECT_EQ(reader->scanInfo.scannerType(),
                  test.mode > 100 ? static_cast<unsigned>(test.mode) : 16u);
        DynamicWorld* world = DynamicInstall(reader.get(), true);
        ASSERT_NE(world, nullptr);
        EXPECT_TRUE(world->sensorFilePresent);
        // This has to be an ASSERT: the next check indexes tracks[0], which must not run on an
        // empty vector.
        ASSERT_EQ(world->tracks.size(), 1u);
        // 3 s of scan plus 2 s of margin at 50 Hz, both ends included.
        EXPECT_EQ(world->tracks[0]->sampleCount, 251);
        // The late edge fault needs a PPS edge to be late, so that case expects PPS mode although
        // it asks for eClock. In the same way the encoder factor fault switches the encoder
        // distance on although the case leaves encoder false.
        const bool pps = test.sync == SyncKind::ePps || test.fault == Fault::ePpsEdgeLate;
        EXPECT_EQ(world->ppsSync, pps);
        EXPECT_EQ(world->useEncoderDistance, test.encoder || test.fault == Fault::eEncoderFactor);
        // The log is complete only once the reader is gone. The checks on the reader and on world
        // therefore stand above this line, and the log is read below it.
        reader.reset();  // closes the log
        // The log lies beside the scan under the same stem: cutting the four characters of ".qns"
        // and adding ".log" turns scan.qns into scan.log.
        const std::string log =
            testsupport::readFile(files.scan.substr(0, files.scan.size() - 4) + ".log");
        for (const char* line :
             {"Read xml File", "Sensor AngleZ found => use = true",
              "Sensor PosXYZ found => use = true", "Sensor Flag found => use = true"})
            EXPECT_NE(log.find(line), std::string::npos) << line << " not in the log:\n" << log;
        EXPECT_EQ(log.find("No sync info"), std::string::npos) << log;
        GroundTruth truth;
        ASSERT_TRUE(GroundTruth::load(files.truth, truth, error)) << error;
        ASSERT_EQ(truth.trajectory().size(), 251u);
        EXPECT_DOUBLE_EQ(truth.trajectory().front().time, -1.0);
        // The end is reached after 250 steps of 0.02 s from -1.0, and 0.02 has no exact binary
        // form, so it is compared with a tolerance. The start is expected to be -1.0 itself.
        EXPECT_NEAR(truth.trajectory().back().time, 4.0, 1e-9);
    }
}

// Without the PPS time base the sensor time of a line is its stamp's time
// plus the declared clock offset; in PPS mode the clock is written 0.25 s
// off on purpose, so only the PPS edge gives the right offset.
TEST(SimulatorFiles, ClockAndPpsGiveTheDeclaredOffset) {
    const testsupport::TempDir dir;
    for (SyncKind sync : {SyncKind::eClock, SyncKind::ePps}) {
        SimulationOptions o = small();
        o.sync = sync;
        // The offset is negative and not a whole number, so a lost sign or a dropped fraction
        // would show. In PPS mode, taking the clock instead of the edge would miss it by 0.25 s,
        // far outside the tolerance of 1e-6.
        o.clockOffset = -7.25;
        const SimulatedFiles files = test::simulateInto(o, dir.folder(syncName(sync)));
        std::string error;
        std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(files.scan, error);
        ASSERT_TRUE(reader) << error;
        DynamicWorld* world = DynamicInstall(reader.get(), false);
        ASSERT_NE(world, nullptr);
        EXPECT_NEAR(world->trackSyncOffset, -7.25, 1e-6) << syncName(sync);
    }
}

TEST(SimulatorFiles, BadOptionsWriteNothing) {
    const testsupport::TempDir dir;
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; one with a
        // capture would not convert to it.
        void (*change)(SimulationOptions&);
    };
    const Case cases[] = {
        {"one line", [](SimulationOptions& o) { o.lines = 1; }},
        {"no points", [](SimulationOptions& o) { o.pointsPerLine = 0; }},
        {"standing still", [](SimulationOptions& o) { o.speed = 0.0; }},
        {"line rate beyond the stamp resolution",
         [](SimulationOptions& o) { o.lineRate = 2000.0; }},
        {"no sample rate", [](SimulationOptions& o) { o.sampleRate = -1.0; }},
        {"NaN noise", [](SimulationOptions& o) { o.rangeNoise = std::nan(""); }},
        {"unknown mode", [](SimulationOptions& o) { o.acquisitionMode = 17; }},
        {"no synchronisation", [](SimulationOptions& o) { o.sync = SyncKind::eNone; }},
        {"PPS scan ending before the first pulse",
         [](SimulationOptions& o) {
             // At the 100 lines per second that small() runs at (300 lines in 3 s), 40 lines last
             // 0.4 s, which is too short to contain a pulse. The line count alone is not the
             // fault: PPS has to be chosen as well.
             o.lines = 40;
             o.sync = SyncKind::ePps;
         }},
    };
    for (const Case& test : cases) {
        // Every case changes a fresh copy of the good options, so the rejection can only come from
        // that case's own change.
        SimulationOptions o = small();
        test.change(o);
        const std::string folder = dir.folder("bad").string();
        SimulatedFiles files;
        std::string error;
        EXPECT_FALSE(simulate(o, folder, files, error)) << test.what;
        EXPECT_NE(error.find("bad simulation option"), std::string::npos)
            << test.what << ": " << error;
        // The options have to be rejected before anything is created: an empty folder rules out
        // temporaries as well as finished files.
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << test.what;
    }
}

TEST(SimulatorFiles, UnwritableFolderIsReported) {
    const testsupport::TempDir dir;
    const std::string folder = dir.folder("blocked").string();
    // A regular file stands where a parent folder would be needed, so "/out" cannot be created
    // below it. Unlike removed write permission, this also stops a process running as root.
    const std::string blocker = folder + "/file";
    testsupport::writeFile(blocker, "x");
    SimulatedFiles files;
    std::string error;
    EXPECT_FALSE(simulate(small(), blocker + "/out", files, error));
    EXPECT_NE(error.find(blocker), std::string::npos) << error;
    // The sensor file's name is taken by a folder: the scan, already
    // written, goes again.
    std::filesystem::create_directory(folder + "/scan.user.qnpos");
    EXPECT_FALSE(simulate(small(), folder, files, error));
    EXPECT_NE(error.find("scan.user.qnpos"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(folder + "/scan.qns"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/scan.truth.json"));
    // The truth file, written last, cannot be placed: both files before it
    // go again.
    std::filesystem::remove(folder + "/scan.user.qnpos");
    std::filesystem::create_directory(folder + "/scan.truth.json");
    EXPECT_FALSE(simulate(small(), folder, files, error));
    EXPECT_NE(error.find("scan.truth.json"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(folder + "/scan.qns"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/scan.user.qnpos"));
    // Both obstacles set up by the test are cleared first, so whatever the folder still holds
    // afterwards was left by one of the failed runs.
    std::filesystem::remove(folder + "/scan.truth.json");
    std::filesystem::remove(blocker);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a temporary was left";
}

// The three files of a run, read whole.
struct FileSet {
    std::string scan, sensors, truth;
    // Equality needs all three files to match, so a folder that mixes files of two differing runs
    // equals neither of them.
    bool operator==(const FileSet& o) const {
        return scan == o.scan && sensors == o.sensors && truth == o.truth;
    }
};

FileSet readSet(const std::string& folder) {
    return {testsupport::readFile(folder + "/scan.qns"),
            testsupport::readFile(folder + "/scan.user.qnpos"),
            testsupport::readFile(folder + "/scan.truth.json")};
}

// Counts the direct entries, folders included. Three is the number for a finished run, so a fourth
// entry means a leftover.
std::size_t entriesIn(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(SimulatorFiles, FailedRunKeepsThePreviousRunsFiles) {
    const testsupport::TempDir dir;
    const std::string folder = dir.folder("keep").string();
    SimulationOptions o = small();
    SimulatedFiles files;
    std::string error;
    ASSERT_TRUE(simulate(o, folder, files, error)) << error;
    const FileSet before = readSet(folder);
    // The truth file, written last, cannot be placed this time.
    std::filesystem::remove(files.truth);
    std::filesystem::create_directory(files.truth);
    // With one line more, 301 instead of 300, the second run has different data. If its files had
    // replaced the first run's, the byte comparisons below would notice; a repeat of the same run
    // would hide it.
    o.lines += 1;
    EXPECT_FALSE(simulate(o, folder, files, error));
    EXPECT_NE(error.find("scan.truth.json: cannot replace: it is a directory"), std::string::npos)
        << error;
    EXPECT_EQ(testsupport::readFile(folder + "/scan.qns"), before.scan);
    EXPECT_EQ(testsupport::readFile(folder + "/scan.user.qnpos"), before.sensors);
    EXPECT_EQ(entriesIn(folder), 3u) << "a temporary was left";
}

// Runs into one folder at the same time each succeed, and the folder holds
// one run's three files, never files of both or a file spliced from both.
TEST(SimulatorFiles, RunsIntoOneFolderAtOnceLeaveOneWholeSet) {
    const testsupport::TempDir dir;
    SimulationOptions a = small(), b = small();
    b.lines += 7;
    // Cuts the path at its last slash, which gives the folder readSet expects.
    const auto folderOf = [](const SimulatedFiles& files) {
        return files.scan.substr(0, files.scan.rfind('/'));
    };
    const FileSet setA = readSet(folderOf(test::simulateInto(a, dir.folder("set-a"))));
    const FileSet setB = readSet(folderOf(test::simulateInto(b, dir.folder("set-b"))));
    // The two sets must be distinguishable, or the comparison inside the loop would prove nothing
    // about mixing.
    ASSERT_FALSE(setA == setB);
    // How the two threads interleave differs from run to run, so several rounds give a collision
    // more chances to appear.
    for (int round = 0; round < 8; ++round) {
        const std::string folder = dir.folder("race").string();
        // Each thread writes only its own flag and error text and keeps its own SimulatedFiles;
        // the options and the folder name are shared but only read. The results are looked at
        // after both joins, which make the writes visible here.
        bool okA = false, okB = false;
        std::string errorA, errorB;
        std::thread runA([&] {
            SimulatedFiles files;
            okA = simulate(a, folder, files, errorA);
        });
        std::thread runB([&] {
            SimulatedFiles files;
            okB = simulate(b, folder, files, errorB);
        });
        runA.join();
        runB.join();
        EXPECT_TRUE(okA) << errorA;
        EXPECT_TRUE(okB) << errorB;
        const FileSet result = readSet(folder);
        // Either run may be the last to place its files, so both outcomes are accepted, but only
        // as a whole set.
        EXPECT_TRUE(result == setA || result == setB) << "round " << round;
        EXPECT_EQ(entriesIn(folder), 3u) << "round " << round;
    }
}

TEST(SimulatorFiles, FaultNamesRoundTrip) {
    for (Fault f : {Fault::eNone, Fault::eSensorClockOffset, Fault::eHeadingSignFlipped,
                    Fault::ePpsEdgeLate, Fault::eEncoderFactor}) {
        Fault parsed = Fault::eNone;
        // For eNone the comparison below holds from the start, because parsed already has that
        // value, so the return value is what shows that the name was recognised.
        EXPECT_TRUE(parseFault(faultName(f), parsed));
        EXPECT_EQ(parsed, f);
    }
    Fault parsed = Fault::eNone;
    // Names are matched with their case: the capitalised spelling has to be refused.
    EXPECT_FALSE(parseFault("Heading-Sign-Flipped", parsed));
}

}  // namespace
}  // namespace qnworld::sim
