// A scan's lines split among worker threads give what one thread gives: the
// same points in the same sink calls, summary, warnings, error and
// progress (through the tool: tests/cli/SplitGeorefTest.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "georef/GeorefRun.h"
#include "georef/LineTally.h"
#include "georef/ParallelRead.h"
#include "georef/SummaryReport.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "simulator/Simulator.h"
#include "support/ScanBuilder.h"
#include "support/SimulatedScanSuite.h"
#include "support/SpoiledRanges.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using qnworld::WorldPoint;
using qnworld::georef::GeorefOptions;
using qnworld::georef::GeorefSummary;
using qnworld::georef::Interval;
using qnworld::georef::LineTally;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

template <typename T>
void appendBytes(std::string& to, const T& value) {
    to.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A point's fields as bytes, padding left out.
std::string bytesOf(const WorldPoint& p) {
    std::string b;
    for (const auto v : {p.x, p.y, p.z, p.time}) appendBytes(b, v);
    for (const auto v : {p.r, p.g, p.b}) appendBytes(b, v);
    for (const auto v : {p.line, p.pixel}) appendBytes(b, v);
    appendBytes(b, p.intensity);
    return b;
}

// Everything a run shows: what the sink got call by call, the summary
// (also the fields that only decide the errors), warnings, error,
// progress.
struct RunSeen {
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings;
    std::string summary;
    std::vector<std::string> takes;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
};

// What the sink does besides recording.
struct SinkActions {
    int failAt = -1;                // refuses this call of take
    std::function<void()> atBegin;  // between the main reader's set-up and the workers'
    std::function<void()> atFirstTake;
};

SinkActions failingAt(int call) {
    SinkActions a;
    a.failAt = call;
    return a;
}
SinkActions atBegin(std::function<void()> action) {
    SinkActions a;
    a.atBegin = std::move(action);
    return a;
}
SinkActions atFirstTake(std::function<void()> action) {
    SinkActions a;
    a.atFirstTake = std::move(action);
    return a;
}

class RecordingSink : public qnworld::georef::PointSink {
public:
    RecordingSink(RunSeen& run, const SinkActions& actions) : run_(run), actions_(actions) {}
    bool begin(std::uint64_t, std::string&) override {
        if (actions_.atBegin) actions_.atBegin();
        return true;
    }
    bool take(const WorldPoint* points, std::size_t count, std::string& error) override {
        if (run_.takes.empty() && actions_.atFirstTake) actions_.atFirstTake();
        if (static_cast<int>(run_.takes.size()) == actions_.failAt) {
            error = "sink refuses";
            return false;
        }
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i) bytes += bytesOf(points[i]);
        run_.takes.push_back(bytes);
        return true;
    }

private:
    RunSeen& run_;
    const SinkActions& actions_;
};

std::string describe(const GeorefSummary& s) {
    std::string text = qnworld::georef::summaryJson(s).dump();
    for (const std::string& line : qnworld::georef::summaryLines(s)) text += "\n" + line;
    return text + "\nlines without ranges " + std::to_string(s.tally.linesWithoutRanges) +
           ", non-finite ranges " + std::to_string(s.tally.pointsWithNonFiniteRange);
}

RunSeen georeference(const std::string& scan, GeorefOptions options, int threads,
                     std::size_t chunkPoints, const SinkActions& actions = {}) {
    options.threads = threads;
    options.chunkPoints = chunkPoints;
    RunSeen run;
    RecordingSink sink(run, actions);
    GeorefSummary summary;
    run.ok = qnworld::georef::georeferenceScan(
        scan, options, sink, summary, run.warnings, run.error,
        [&](std::size_t done, std::size_t total) { run.progress.emplace_back(done, total); });
    if (run.ok) run.summary = describe(summary);
    return run;
}

void expectSame(const RunSeen& one, const RunSeen& split, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(split.ok, one.ok);
    EXPECT_EQ(split.error, one.error);
    EXPECT_EQ(split.warnings, one.warnings);
    EXPECT_EQ(split.summary, one.summary);
    EXPECT_EQ(split.progress, one.progress);
    ASSERT_EQ(split.takes.size(), one.takes.size());
    for (std::size_t i = 0; i < one.takes.size(); ++i)
        ASSERT_EQ(split.takes[i], one.takes[i]) << "sink call " << i;
}

// The scan as three part files.
void splitIntoParts(const std::string& scan) {
    qnworld::standin::ScanData data;
    std::string error;
    ASSERT_TRUE(qnworld::standin::readScan(scan, data, error)) << error;
    const std::int32_t lines = data.description.lineCount;
    data.parts = {
        {"part1.qns", lines / 3}, {"part2.qns", lines / 3}, {"part3.qns", lines - 2 * (lines / 3)}};
    ASSERT_TRUE(qnworld::standin::writeScan(scan, data, error)) << error;
}

// 300 lines of 40 points in each scan, one chunk of the default size: the
// runs below also cut the chunks down to a line or a few. The suite's scan_
// is the clock scan.
class SplitRead : public testsupport::SimulatedScanSuite<SplitRead> {
public:
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 300;
        options.pointsPerLine = 40;
        return options;
    }
    static fs::path scanFolder() { return dir_ / "clock"; }
    static void SetUpTestSuite() {
        SimulatedScanSuite::SetUpTestSuite();
        qnworld::sim::SimulationOptions options = SplitRead::options();
        spoiled_ = testsupport::simulateScan(dir_ / "spoiled", options).scan;
        testsupport::spoilRanges(spoiled_);
        parts_ = testsupport::simulateScan(dir_ / "parts", options).scan;
        splitIntoParts(parts_);
        options.sync = qnworld::SyncKind::ePps;
        pps_ = testsupport::simulateScan(dir_ / "pps", options).scan;
        options.sync = qnworld::SyncKind::eClock;
        options.encoder = true;
        options.rangeNoise = 0.003;
        options.seed = 7;
        encoder_ = testsupport::simulateScan(dir_ / "encoder", options).scan;
    }

protected:
    // A copy of the clock scan in a folder of its own, with `sensors`
    // beside it unless empty.
    static std::string clockCopy(const std::string& name, const std::string& sensors) {
        const fs::path dir = dir_ / name;
        fs::create_directories(dir);
        const fs::path scan = dir / "scan.qns";
        fs::copy_file(scan_, scan, fs::copy_options::overwrite_existing);
        if (!sensors.empty()) testsupport::writeFile(dir / "scan.user.qnpos", sensors);
        return scan.string();
    }

    static inline std::string pps_, encoder_, spoiled_, parts_;
};

TEST_F(SplitRead, AnySplitGivesWhatOneThreadGives) {
    // The clock scan's samples run from 1 s before to 1 s after it
    // (sensor time = scan time + 12.5 s); trimmed, points lie outside.
    const std::string trimmed = testsupport::samplesWithin(sensors_, 13.0, 14.0);
    const std::string nanTime = [&] {
        std::string text = sensors_;
        const std::string first = "<data_sync value=\"11.5";
        text.replace(text.find(first), first.size(), "<data_sync value=\"nan");
        return text;
    }();
    GeorefOptions maxGap;
    maxGap.strict.maxGap = 0.002;
    GeorefOptions failOutside;
    failOutside.strict.failOutside = true;
    GeorefOptions unmoved;
    unmoved.strict.allowUnmoved = true;
    GeorefOptions named;
    named.strict.sensorFile = (dir_ / "elsewhere.user.qnpos").string();
    testsupport::writeFile(named.strict.sensorFile, trimmed);

    const struct {
        const char* name;
        std::string scan;
        GeorefOptions options;
    } cases[] = {
        {"clock", scan_, {}},
        {"pps", pps_, {}},
        {"encoder", encoder_, {}},
        {"unusable ranges", spoiled_, {}},
        {"three part files", parts_, {}},
        {"gap limit", scan_, maxGap},
        {"points outside the samples", clockCopy("trimmed", trimmed), {}},
        {"points outside the samples, refused", clockCopy("trimmed", trimmed), failOutside},
        {"sensor file named elsewhere", clockCopy("named", ""), named},
        {"no sensor file, unmoved allowed", clockCopy("none", ""), unmoved},
        {"timing fault", clockCopy("nan", nanTime), {}},
    };
    for (const auto& c : cases) {
        const RunSeen one = georeference(c.scan, c.options, 1, 0);
        EXPECT_FALSE(one.takes.empty() && one.ok) << c.name;
        for (const int threads : {2, 3, 4})
            for (const std::size_t chunkPoints : {std::size_t{1}, std::size_t{100}, std::size_t{0}})
                expectSame(one, georeference(c.scan, c.options, threads, chunkPoints),
                           std::string(c.name) + ", " + std::to_string(threads) + " threads, " +
                               std::to_string(chunkPoints) + " points a chunk");
    }
}

TEST_F(SplitRead, ScanOfFewerLinesThanThreads) {
    qnworld::sim::SimulationOptions options;
    options.lines = 3;
    options.pointsPerLine = 40;
    options.sampleRate = 1000.0;
    const std::string scan = testsupport::simulateScan(dir_ / "short", options).scan;
    const RunSeen one = georeference(scan, {}, 1, 0);
    ASSERT_TRUE(one.ok) << one.error;
    expectSame(one, georeference(scan, {}, 8, 1), "8 threads, a line a chunk");
}

TEST_F(SplitRead, SinkFailingMidScanStopsWhereOneThreadStops) {
    for (const int failAt : {0, 5, 299}) {
        const RunSeen one = georeference(scan_, {}, 1, 0, failingAt(failAt));
        EXPECT_EQ(one.error, "sink refuses");
        for (const int threads : {2, 4})
            expectSame(one, georeference(scan_, {}, threads, 40, failingAt(failAt)),
                       "failing at call " + std::to_string(failAt));
    }
}

// What happens to the files between the main reader's set-up and the
// workers' (the sink's begin comes between them).
TEST_F(SplitRead, FilesChangedBeforeTheWorkersOpenThem) {
    // Larger than what the reader reads at once, so that it reads again.
    qnworld::sim::SimulationOptions options;
    options.lines = 6000;
    options.pointsPerLine = 50;
    const std::string source = testsupport::simulateScan(dir_ / "large", options).scan;
    const std::string sensors =
        testsupport::readFile(fs::path(source).replace_extension(".user.qnpos"));
    const fs::path dir = dir_ / "changing";
    const auto fresh = [&] {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(source, dir / "scan.qns");
        testsupport::writeFile(dir / "scan.user.qnpos", sensors);
        return (dir / "scan.qns").string();
    };

    // Cut short: the workers cannot open it, and the calling thread meets
    // the cut where one thread meets it.
    const auto cut = [&] { fs::resize_file(dir / "scan.qns", fs::file_size(source) / 2); };
    const RunSeen cutOne = georeference(fresh(), {}, 1, 0, atBegin(cut));
    EXPECT_NE(cutOne.error.find(": the reader cannot move to line "), std::string::npos)
        << cutOne.error;
    expectSame(cutOne, georeference(fresh(), {}, 4, 5000, atBegin(cut)), "scan cut short");

    // Cut once the workers have opened it: the chunks they could not read
    // are read on the calling thread, whose reader gets to them line by
    // line and so meets the cut at the line one thread would. (Lines the
    // workers read before the cut went to the sink too.)
    const auto cutLate = [&] { fs::resize_file(dir / "scan.qns", fs::file_size(source) / 4 * 3); };
    const RunSeen lateOne = georeference(fresh(), {}, 1, 0, atFirstTake(cutLate));
    EXPECT_NE(lateOne.error.find(": the reader cannot move to line "), std::string::npos)
        << lateOne.error;
    for (const int threads : {2, 4}) {
        const RunSeen late = georeference(fresh(), {}, threads, 5000, atFirstTake(cutLate));
        EXPECT_FALSE(late.ok);
        EXPECT_EQ(late.error, lateOne.error);
    }

    // Replaced by a scan the plug-in does not take: the workers cannot
    // install, and the main reader still has the old file open.
    const auto replace = [&] {
        std::string error;
        const fs::path other = dir / "other.qns";
        ASSERT_TRUE(qnworld::standin::writeScan(
            other.string(), testsupport::ScanBuilder(2, 2).typeWord(1).build(), error))
            << error;
        fs::rename(other, dir / "scan.qns");
    };
    const RunSeen replacedOne = georeference(fresh(), {}, 1, 0, atBegin(replace));
    EXPECT_TRUE(replacedOne.ok) << replacedOne.error;
    expectSame(replacedOne, georeference(fresh(), {}, 4, 5000, atBegin(replace)), "scan replaced");

    // The workers are installed from the main world's parse and read no
    // sensor file: one rewritten or removed once the main world has read
    // it, be it the one beside the scan or the one named instead, changes
    // nothing, and every point keeps the track one thread gives it. A
    // worker that read the file itself would place its chunks by the new
    // samples (or by none), or give up on them.
    std::string moved = sensors;
    const std::string x = "<data_x value=\"";
    const std::size_t value = moved.find(x) + x.size();
    moved.replace(value, moved.find('"', value) - value, "12345.0");
    const struct {
        const char* name;
        std::string content;  // empty: the file is removed
    } changes[] = {
        {"samples trimmed", testsupport::samplesWithin(sensors, 20.0, 30.0)},
        {"one position moved, every time as it was", moved},
        {"removed", ""},
    };
    for (const bool byName : {false, true}) {
        for (const auto& change : changes) {
            const fs::path file = dir / (byName ? "elsewhere.user.qnpos" : "scan.user.qnpos");
            GeorefOptions run;
            if (byName) run.strict.sensorFile = file.string();
            const auto prepare = [&] {
                const std::string scan = fresh();
                if (byName) testsupport::writeFile(file, sensors);
                return scan;
            };
            const auto rewrite = [&] {
                if (change.content.empty())
                    fs::remove(file);
                else
                    testsupport::writeFile(file, change.content);
            };
            const std::string what =
                std::string(change.name) + (byName ? ", named file" : ", file beside the scan");
            const RunSeen one = georeference(prepare(), run, 1, 0, atBegin(rewrite));
            ASSERT_TRUE(one.ok) << what << ": " << one.error;
            expectSame(one, georeference(prepare(), run, 4, 5000, atBegin(rewrite)), what);
        }
    }
}

// A scan is read through the descriptors its check opened, by the main
// reader and every worker alike: renamed over by another scan of the same
// size while the run reads it, it still gives its own points under its own
// header and track; overwritten in place, the run fails naming the file
// instead of writing a cloud of both.
TEST_F(SplitRead, ScanChangedWhileItIsRead) {
    // Larger than what the reader reads at once, so that it reads again.
    qnworld::sim::SimulationOptions options;
    options.lines = 6000;
    options.pointsPerLine = 50;
    const std::string source = testsupport::simulateScan(dir_ / "first", options).scan;
    options.seed = 99;
    options.rangeNoise = 0.01;
    const std::string other = testsupport::simulateScan(dir_ / "second", options).scan;
    ASSERT_EQ(fs::file_size(other), fs::file_size(source));
    ASSERT_NE(testsupport::readFile(other), testsupport::readFile(source));
    const std::string sensors =
        testsupport::readFile(fs::path(source).replace_extension(".user.qnpos"));
    const fs::path dir = dir_ / "changed";
    const fs::path scan = dir / "scan.qns";
    const auto fresh = [&] {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(source, scan);
        testsupport::writeFile(dir / "scan.user.qnpos", sensors);
        // Well before the change, whatever the clock's resolution.
        fs::last_write_time(scan, fs::last_write_time(scan) - std::chrono::hours(1));
        return scan.string();
    };
    const auto renameOver = [&] {
        fs::copy_file(other, dir / "other.qns");
        fs::rename(dir / "other.qns", scan);
    };
    const auto overwriteInPlace = [&] {
        const std::string bytes = testsupport::readFile(other);
        std::fstream file(scan, std::ios::in | std::ios::out | std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(file.good());
    };
    const RunSeen undisturbed = georeference(fresh(), {}, 1, 0);
    ASSERT_TRUE(undisturbed.ok) << undisturbed.error;
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const std::size_t chunkPoints = threads == 1 ? 0 : 5000;
        expectSame(undisturbed,
                   georeference(fresh(), {}, threads, chunkPoints, atFirstTake(renameOver)),
                   "renamed over");
        const RunSeen overwritten =
            georeference(fresh(), {}, threads, chunkPoints, atFirstTake(overwriteInPlace));
        EXPECT_FALSE(overwritten.ok);
        EXPECT_EQ(overwritten.error,
                  scan.string() + ": cannot read: the file changed while it was read");
        // The reader stops where the file ends now, and says why.
        const RunSeen cut =
            georeference(fresh(), {}, threads, chunkPoints,
                         atFirstTake([&] { fs::resize_file(scan, fs::file_size(scan) / 2); }));
        EXPECT_FALSE(cut.ok);
        EXPECT_NE(cut.error.find(": the reader cannot move to line "), std::string::npos);
        EXPECT_NE(cut.error.find(" (" + scan.string() +
                                 ": cannot read: the file changed while it was read)"),
                  std::string::npos)
            << cut.error;
    }
}

// What the default (threads where worthwhile) leaves a scan, against an
// explicit count, which is followed whatever the scan.
TEST(SplitWorkers, DefaultSplitsOnlyLargeScansAndBoundsTheSampleTimeCopies) {
    // Each worker's track copies 8 bytes of time a sample; the copies
    // together stay within 64 MiB.
    const struct {
        const char* name;
        std::int32_t lines;
        bool worthwhile;
        std::uint64_t trackSamples;
        int expected;
    } cases[] = {
        {"10M points, 100k samples", 10000, true, 100'000, 7},
        {"10M points, no track", 10000, true, 0, 7},
        {"1M points: too small", 1000, true, 0, 0},
        {"100M points, 4M samples: the budget's two copies", 100000, true, 4'000'000, 2},
        {"100M points, 9M samples: not one copy", 100000, true, 9'000'000, 0},
        {"explicit count: the track's size does not matter", 100000, false, 9'000'000, 7},
        {"explicit count on a small scan", 1000, false, 0, 7},
        {"explicit count beyond the chunks there are", 2, false, 0, 1},
    };
    for (const auto& c : cases) {
        GeorefOptions options;
        options.threads = 8;
        options.threadsWhereWorthwhile = c.worthwhile;
        qnworld::georef::SplitScan scan;
        scan.options = &options;
        scan.lines = c.lines;
        scan.pixels = 1000;
        scan.trackSamples = c.trackSamples;
        EXPECT_EQ(qnworld::georef::splitWorkers(scan), c.expected) << c.name;
    }
}

// Tallies merged in line order equal one tally over all the values, down
// to which of 0.0 and -0.0 bounds an interval, with NaN ignored and the
// largest gap NaN only while no gap was finite.
TEST(LineTallyMerge, EqualsOneTallyOverEveryValue) {
    const std::vector<std::vector<double>> sequences = {
        {1.0, -2.0, 3.0},
        {0.0, -0.0, 0.0},
        {-0.0, 0.0, -0.0},
        {kNaN, 1.0, kNaN},
        {kNaN, kNaN, kNaN},
        {kInf, -kInf, 0.0},
        {2.0},
        {},
        {-0.0, kNaN, 0.0, 5},
        {0.0, 0.0, -0.0, -0.0},
    };
    const auto bits = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return std::isnan(v) ? std::uint64_t{1} : b;
    };
    for (const auto& values : sequences) {
        LineTally whole;
        for (const double v : values) {
            whole.scanTime.add(v);
            whole.bounds.z.add(-v);
            if (std::isfinite(v) &&
                (std::isnan(whole.largestSampleGap) || std::fabs(v) > whole.largestSampleGap))
                whole.largestSampleGap = std::fabs(v);
            ++whole.points;
        }
        for (std::size_t cut = 0; cut <= values.size(); ++cut) {
            LineTally parts[2];
            for (std::size_t i = 0; i < values.size(); ++i) {
                LineTally& part = parts[i < cut ? 0 : 1];
                part.scanTime.add(values[i]);
                part.bounds.z.add(-values[i]);
                if (std::isfinite(values[i]) && (std::isnan(part.largestSampleGap) ||
                                                 std::fabs(values[i]) > part.largestSampleGap))
                    part.largestSampleGap = std::fabs(values[i]);
                ++part.points;
            }
            parts[0].merge(parts[1]);
            const std::string trace =
                "sequence of " + std::to_string(values.size()) + ", cut at " + std::to_string(cut);
            for (const auto& [merged, one] :
                 {std::pair<Interval, Interval>{parts[0].scanTime, whole.scanTime},
                  {parts[0].bounds.z, whole.bounds.z}}) {
                EXPECT_EQ(merged.empty(), one.empty()) << trace;
                EXPECT_EQ(bits(merged.min), bits(one.min)) << trace;
                EXPECT_EQ(bits(merged.max), bits(one.max)) << trace;
            }
            EXPECT_EQ(bits(parts[0].largestSampleGap), bits(whole.largestSampleGap)) << trace;
            EXPECT_EQ(parts[0].points, whole.points) << trace;
        }
    }
}

}  // namespace
