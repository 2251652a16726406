// Parse once, bind as often as needed: worlds installed from one parse of a
// sensor position file are the worlds DynamicInstall makes from the file
// beside the scan, without the file being read again and without a copy of
// its samples each.
#include "qnworld/plugin/ParsedSensorFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <typeinfo>

#include "SensorFileText.h"
#include "SensorScan.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/plugin/SensorFileReport.h"
#include "sensors/SensorDataBase.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"

namespace {

using namespace sensortest;

// The start clock of 10 puts the scan where the sample times of kGroups begin, since all three of
// its tracks have their first sample at 10.
qnworld::standin::ScanData clockScan() {
    qnworld::standin::ScanData scan = timedScan({0, 1000, 2000, 3000}, 4).build();
    scan.header.SetLong(11335, 10);  // scan clock 00:00:10
    return scan;
}

// Leaves the start clock in the header alone, unlike clockScan. Bound together with kPps it gives
// a world with ppsSync set, which TheLogNamesOnlyTheFileParsed relies on.
qnworld::standin::ScanData ppsScan() {
    return timedScan({0, 1000, 2000, 3000}, 4).acquisitionMode(14).field(8, {1, 1, 2, 2}).build();
}

const std::string kSensors =
    sensorXml("AngleZ", "rad") + sensorXml("PosXYZ", "mm") + sensorXml("Flag", "flag", "1", "none");
// The last track must keep three samples with the first at time 10: the sharing test looks at
// tracks.back() and expects exactly that.
const std::string kGroups =
    groupXml("AngleZ", {angleSample(10, 0.5), angleSample(11, 0.25), angleSample(12, 0)}) +
    groupXml("PosXYZ", {positionSample(10, 1000, 0, 0), positionSample(11, 0, 2000, 0)}) +
    groupXml("Flag", {flagSample(10, 1), flagSample(11, 0), flagSample(12, 1)});
// Appended to kSensors rather than to kGroups, so it lands in the sensor list of the file.
const std::string kPps =
    "<sensorSync><sensor:id>PPS</sensor:id><sensor:start>10.5</sensor:start>"
    "<sensor:stop>12</sensor:stop><sensor:show>1</sensor:show></sensorSync>";

// A scan "scan.qns" in a folder of its own, with `xml` beside it as its
// sensor position file (none for "").
struct ScanFolder {
    // With empty `xml` nothing is written, yet besideName() still gives the path, so a test can
    // parse a file that does not exist.
    explicit ScanFolder(const std::string& xml) {
        if (!xml.empty()) writeFile(dir.path() / "scan.user.qnpos", xml);
    }
    QNWideString scanName() const { return dir.file("scan.qns"); }
    QNWideString besideName() const { return dir.file("scan.user.qnpos"); }
    std::string log() const { return readFile(dir.path() / "scan.log"); }
    // The tests make their folder before any reader, so readers, and the worlds with their log
    // streams, are destroyed before the folder is.
    TempDir dir;
};

// A world on a reader of its own; the reader owns the world.
struct Installed {
    std::unique_ptr<QNSLinebyline> reader;
    // Borrowed from `reader` and valid only as long as it; null when installDynamicWorld declines.
    DynamicWorld* world = nullptr;
    // A copy taken right after the install. Installs in one folder share scan.log, so logs are
    // compared through these copies and not by reading the file later.
    std::string log;
};

// The world is used without a null check, so DynamicInstall has to give one for every case passed
// here, including a missing or refused sensor file.
Installed installBeside(const ScanFolder& folder, qnworld::standin::ScanData scan) {
    Installed installed;
    installed.reader = openReader(std::move(scan), folder.scanName());
    installed.world = DynamicInstall(installed.reader.get(), true);
    // The log is read back from disk, so text still held in the stream's buffer would be missing
    // from the copy without this flush.
    installed.world->logStream.flush();
    installed.log = folder.log();
    return installed;
}

// Passing a null `parsed` is allowed: the result then has a null world and an empty log, and the
// caller has to check `world` before using it.
Installed installParsed(const ScanFolder& folder, qnworld::standin::ScanData scan,
                        std::shared_ptr<const qnworld::ParsedSensorFile> parsed) {
    Installed installed;
    installed.reader = openReader(std::move(scan), folder.scanName());
    installed.world = qnworld::installDynamicWorld(installed.reader.get(), true, std::move(parsed));
    if (installed.world != nullptr) {
        installed.world->logStream.flush();
        installed.log = folder.log();
    }
    return installed;
}

// Compares representations, not values: a NaN equals the same NaN, and 0.0 differs from -0.0, the
// reverse of what == says. Summaries and samples can therefore be compared even where a time is
// not finite.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two null samples count as equal, a null and a non-null one do not. The dynamic types must match
// exactly, which is what makes the static_cast of `b` further down valid once `a` has proved to be
// a SensorDataMatrix.
bool sameSample(const SensorDataBase* a, const SensorDataBase* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (typeid(*a) != typeid(*b) || !sameBits(a->time, b->time) || a->extraValue != b->extraValue ||
        a->show != b->show)
        return false;
    const auto* ma = dynamic_cast<const SensorDataMatrix*>(a);
    // Samples of other types have been compared in full as far as this helper goes: type, time,
    // extraValue and show.
    if (ma == nullptr) return true;
    const auto& mb = static_cast<const SensorDataMatrix&>(*b);
    double ta[16], tb[16];
    ma->transform.GetTRMatrix4x4(ta);
    mb.transform.GetTRMatrix4x4(tb);
    // `ta` is a local array, so sizeof covers all 16 doubles and not just a pointer.
    return std::memcmp(ta, tb, sizeof ta) == 0 && ma->flagState == mb.flagState &&
           sameBits(ma->redScale, mb.redScale) && sameBits(ma->greenScale, mb.greenScale) &&
           sameBits(ma->blueScale, mb.blueScale);
}

// Whether the worlds move every point alike: the same summary, and track by
// track the same samples, bit for bit.
bool sameTracks(const DynamicWorld& a, const DynamicWorld& b) {
    // The summaries go first because they also hold the sync settings and the fault counts, which
    // the sample loop does not see. The number of tracks is compared here too, so that indexing
    // `b.tracks` below stays in range.
    const qnworld::TrackSummary sa = qnworld::summariseTrack(a), sb = qnworld::summariseTrack(b);
    if (sa.sampleCount != sb.sampleCount || sa.sync != sb.sync ||
        !sameBits(sa.syncOffset, sb.syncOffset) ||
        !sameBits(sa.firstSampleTime, sb.firstSampleTime) ||
        !sameBits(sa.lastSampleTime, sb.lastSampleTime) ||
        sa.clocksNotFinite != sb.clocksNotFinite ||
        sa.sampleTimesNotFinite != sb.sampleTimesNotFinite ||
        sa.sampleTimesOutOfOrder != sb.sampleTimesOutOfOrder ||
        sa.ppsBoundsNotFinite != sb.ppsBoundsNotFinite || a.tracks.size() != b.tracks.size())
        return false;
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
        const SensorExternBase& ta = *a.tracks[t];
        const SensorExternBase& tb = *b.tracks[t];
        // Has to come before the inner loop, which indexes both sample arrays with the count of
        // `ta`.
        if (ta.sampleCount != tb.sampleCount) return false;
        for (std::int32_t i = 0; i < ta.sampleCount; ++i)
            if (!sameSample(ta.samples[i], tb.samples[i])) return false;
    }
    return true;
}

// Uses EXPECT throughout, so one run reports every property that differs. The last check compares
// the readers' positions: both ways of installing must leave the reader on the same line.
void expectSameWorlds(const DynamicWorld& read, const DynamicWorld& bound) {
    EXPECT_TRUE(sameTracks(read, bound));
    EXPECT_EQ(qnworld::sensorFileStatus(read), qnworld::sensorFileStatus(bound));
    std::string readError, boundError;
    EXPECT_EQ(qnworld::sensorFileParseError(read, readError),
              qnworld::sensorFileParseError(bound, boundError));
    EXPECT_EQ(readError, boundError);
    EXPECT_EQ(read.sensorsRead, bound.sensorsRead);
    EXPECT_EQ(read.sensorFilePresent, bound.sensorFilePresent);
    EXPECT_EQ(read.sensorFileName, bound.sensorFileName);
    EXPECT_EQ(read.ppsSync, bound.ppsSync);
    EXPECT_EQ(read.trackSyncOffset, bound.trackSyncOffset);
    EXPECT_EQ(read.useEncoderDistance, bound.useEncoderDistance);
    EXPECT_EQ(read.reader->CurrentLine(), bound.reader->CurrentLine());
}

TEST(ParsedSensorFile, WorldsBoundFromOneParseAreTheWorldsThatReadTheFile) {
    struct Case {
        const char* name;
        std::string xml;  // "" for no file
        qnworld::standin::ScanData (*scan)();
    };
    // The string with the NUL byte is built with its length, 4 + 1 + 5 = 10 characters; without it
    // the constructor would stop at the NUL and leave just "<qn>". The scan is kept as a function
    // so that each install gets a fresh one.
    const Case cases[] = {
        {"three sensors, clock", fileXml(kSensors, kGroups), clockScan},
        {"PPS window re-bases the time", fileXml(kSensors + kPps, kGroups), ppsScan},
        {"timing faults", fileXml(kSensors, groupXml("AngleZ", {angleSample(12, 0), "<x/>"})),
         clockScan},
        {"cut short", fileXml(kSensors, kGroups).substr(0, 420), clockScan},
        {"no file", "", clockScan},
        {"refused: a NUL byte", std::string("<qn>\0</qn>", 10), clockScan},
        {"refused: no sensors element", "<qn/>", clockScan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanFolder folder(c.xml);
        const Installed read = installBeside(folder, c.scan());
        EXPECT_NE(read.log, "");
        qnworld::SensorFileReport readReport;
        {
            // readSensorFile fills the world it is given, so it gets a world of its own and `read`
            // stays as DynamicInstall left it for the comparisons below.
            const Installed probe = installBeside(folder, c.scan());
            qnworld::readSensorFile(*probe.world, folder.besideName(), readReport);
        }
        qnworld::SensorFileReport report;
        const auto parsed = qnworld::parseSensorFile(folder.besideName(), report);
        // A missing or refused file still gives a parse object; the failure is told by the report,
        // and binding the object must reproduce it in the world.
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(report.status, readReport.status);
        EXPECT_EQ(report.refusal, readReport.refusal);
        EXPECT_EQ(report.parseError, readReport.parseError);
        EXPECT_EQ(report.sensors.size(), readReport.sensors.size());
        EXPECT_EQ(report.pps.present, readReport.pps.present);

        // Binding twice shows that the first world leaves the parse unchanged for the next one.
        for (int copy = 0; copy < 2; ++copy) {
            const Installed bound = installParsed(folder, c.scan(), parsed);
            ASSERT_NE(bound.world, nullptr);
            EXPECT_EQ(bound.log, read.log);
            expectSameWorlds(*read.world, *bound.world);
        }
    }
}

TEST(ParsedSensorFile, AnEmptyNameReadsNothing) {
    ScanFolder folder(fileXml(kSensors, kGroups));
    qnworld::SensorFileReport report;
    // A readable sensor file does lie beside the scan here, so a bind that fell back to it would
    // show up as tracks or log text.
    const auto parsed = qnworld::parseSensorFile(u"", report);
    EXPECT_EQ(report.status, qnworld::SensorFileStatus::eNotRead);
    const Installed bound = installParsed(folder, clockScan(), parsed);
    ASSERT_NE(bound.world, nullptr);
    EXPECT_EQ(qnworld::sensorFileStatus(*bound.world), qnworld::SensorFileStatus::eNotRead);
    EXPECT_TRUE(bound.world->tracks.empty());
    EXPECT_EQ(bound.log, "");
}

// The file beside the scan is never opened: the log names the parsed one.
TEST(ParsedSensorFile, TheLogNamesOnlyTheFileParsed) {
    ScanFolder folder(fileXml(kSensors, kGroups));
    // Only this file holds the PPS entry, so ppsSync being set at the end proves that the world
    // came from it and not from scan.user.qnpos.
    writeFile(folder.dir.path() / "other.qnpos", fileXml(kSensors + kPps, kGroups));
    qnworld::SensorFileReport report;
    const Installed bound = installParsed(
        folder, ppsScan(), qnworld::parseSensorFile(folder.dir.file("other.qnpos"), report));
    ASSERT_NE(bound.world, nullptr);
    const std::string other = (folder.dir.path() / "other.qnpos").string();
    EXPECT_NE(bound.log.find("Read xml File " + other + "\r\n"), std::string::npos) << bound.log;
    EXPECT_EQ(bound.log.find("scan.user.qnpos"), std::string::npos) << bound.log;
    // First and last occurrence coincide, so the line is logged exactly once; the check above has
    // already ruled out that both are npos.
    EXPECT_EQ(bound.log.find("Read xml File"), bound.log.rfind("Read xml File"));
    EXPECT_TRUE(bound.world->ppsSync);
}

// The worlds read the parse's samples, which live as long as the last of
// them, with the file gone; a world DynamicInstall made keeps its own, so
// that a host's edit in place changes its reader's track only.
TEST(ParsedSensorFile, WorldsShareTheSamplesAndOutliveTheParseAndTheFile) {
    ScanFolder folder(fileXml(kSensors, kGroups));
    const Installed own = installBeside(folder, clockScan());
    qnworld::SensorFileReport report;
    auto parsed = qnworld::parseSensorFile(folder.besideName(), report);
    const Installed first = installParsed(folder, clockScan(), parsed);
    const Installed second = installParsed(folder, clockScan(), parsed);
    ASSERT_NE(first.world, nullptr);
    ASSERT_NE(second.world, nullptr);
    // From here on only the two worlds keep the parsed samples alive, and the reads below would
    // touch freed memory if they did not hold a share.
    parsed.reset();
    std::filesystem::remove(folder.dir.path() / "scan.user.qnpos");

    const SensorExternBase& a = *first.world->tracks.back();
    const SensorExternBase& b = *second.world->tracks.back();
    // Compares the array addresses: equal contents would not show that the worlds share one copy.
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.sampleCount, 3);
    EXPECT_NE(own.world->tracks.back()->samples, a.samples);

    SensorExternBase& edited = *own.world->tracks.back();
    edited.samples[0]->time = 99.0;
    // Must follow an edit in place, or a lookup could still answer from the times read before it.
    edited.samplesChanged();
    EXPECT_EQ(a.samples[0]->time, 10.0);
    EXPECT_FALSE(sameTracks(*own.world, *first.world));
    EXPECT_TRUE(sameTracks(*first.world, *second.world));
}

TEST(ParsedSensorFile, NothingIsInstalledWithoutAParseOrOverAnotherWorld) {
    ScanFolder folder(fileXml(kSensors, kGroups));
    qnworld::SensorFileReport report;
    const auto parsed = qnworld::parseSensorFile(folder.besideName(), report);
    std::unique_ptr<QNSLinebyline> reader = openReader(clockScan(), folder.scanName());
    // All three installs use one reader, and their order matters: this one must attach nothing, so
    // that DynamicInstall still finds the reader free and the last call finds it taken. The final
    // count of 1 is the world from DynamicInstall alone.
    EXPECT_EQ(qnworld::installDynamicWorld(reader.get(), false, nullptr), nullptr);
    ASSERT_NE(DynamicInstall(reader.get(), false), nullptr);
    EXPECT_EQ(qnworld::installDynamicWorld(reader.get(), false, parsed), nullptr);
    EXPECT_EQ(reader->attachedObjects.size(), 1u);
}

}  // namespace
