// End to end: DynamicInstall on a scan with a sensor position file beside
// it; every world point is compared with one computed here from the model,
// the registration and the nearest sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "SensorScan.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorPosXYZ.h"

// Counts every allocation of this test program, so that a test can show a
// stretch of code allocates nothing; and, while gFailIn is positive, fails
// the allocation it counts down to.
std::atomic<long> gAllocations{0};
std::atomic<long> gFailIn{0};

// GCC sees the free() below inlined at delete-expressions of pointers from
// operator new and warns of a mismatch; the pair is matched by construction.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++gAllocations;
    if (gFailIn > 0 && --gFailIn == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Arrays too: the sanitizers' own operator new[] would not come here.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace sensortest;

// The first ```xml block of the user page on sensor position files.
std::string docsExample() {
    const std::string page = readFile(std::string(QNWORLD_DOCS_DIR) + "/sensor-position-file.md");
    const std::string open = "```xml\n";
    const std::size_t start = page.find(open);
    if (start == std::string::npos) return "";
    const std::size_t end = page.find("```", start + open.size());
    return page.substr(start + open.size(), end - start - open.size());
}

struct Sample {
    double time;
    double angle;  // radians
    double x, y, z;
    bool red;
};

// Registration: a turn of 0.3 rad about z, then a shift of (10, 20, 30).
const double kReg[16] = {std::cos(0.3),
                         -std::sin(0.3),
                         0,
                         10,
                         std::sin(0.3),
                         std::cos(0.3),
                         0,
                         20,
                         0,
                         0,
                         1,
                         30,
                         0,
                         0,
                         0,
                         1};

// A scan on disk beside its sensor position file, and its reader with the
// plug-in installed.
struct InstalledScan {
    InstalledScan(qnworld::standin::ScanData scan, const std::string& sensorFile) {
        std::copy(std::begin(kReg), std::end(kReg), scan.registration);
        const auto scanPath = dir.path() / "run1.qns";
        std::string error;
        EXPECT_TRUE(qnworld::standin::writeScan(scanPath.string(), scan, error)) << error;
        writeFile(dir.path() / "run1.user.qnpos", sensorFile);
        reader = openReader(std::move(scan), wide(scanPath.string()));
        world = reader ? DynamicInstall(reader.get(), true) : nullptr;
    }
    std::string log() {
        world->logStream.flush();
        return readFile(dir.path() / "run1.log");
    }
    TempDir dir;
    std::unique_ptr<QNSLinebyline> reader;
    DynamicWorld* world = nullptr;
};

// Expected world point of `pixel` on a line whose point times are
// firstTime + pixel * step, with samples at ascending times.
void expectWorldPoints(InstalledScan& s, const std::vector<Sample>& samples, double timeOfLine0,
                       double lineSeconds, double angleStep) {
    const std::int32_t pixels = s.reader->Pixel();
    for (std::int32_t line = 0; line < s.reader->Lines(); ++line) {
        ASSERT_EQ(s.reader->SkipTo(line, false), line);
        for (std::int32_t pixel = 0; pixel < pixels; ++pixel) {
            const double a = pixel * angleStep;
            const double mx = 0.0, my = 2.0 * std::cos(a), mz = 2.0 * std::sin(a);
            const double rx = kReg[0] * mx + kReg[1] * my + kReg[2] * mz + kReg[3];
            const double ry = kReg[4] * mx + kReg[5] * my + kReg[6] * mz + kReg[7];
            const double rz = kReg[8] * mx + kReg[9] * my + kReg[10] * mz + kReg[11];
            const double t = timeOfLine0 + (line + pixel / double(pixels)) * lineSeconds;
            // Nearest sample, halfway going to the later one.
            std::size_t k = 0;
            for (std::size_t i = 1; i < samples.size(); ++i) {
                if (std::fabs(t - samples[i].time) <= std::fabs(t - samples[k].time)) k = i;
            }
            const Sample& n = samples[k];
            const double c = std::cos(n.angle), sn = std::sin(n.angle);
            const double ex = c * rx + sn * ry + n.x;
            const double ey = -sn * rx + c * ry + n.y;
            const double ez = rz + n.z;
            double x = 0, y = 0, z = 0;
            ASSERT_TRUE(s.reader->GetXYZ(pixel, x, y, z));
            EXPECT_NEAR(x, ex, 1e-9) << "line " << line << " pixel " << pixel;
            EXPECT_NEAR(y, ey, 1e-9) << "line " << line << " pixel " << pixel;
            EXPECT_NEAR(z, ez, 1e-9) << "line " << line << " pixel " << pixel;
            QNrgb rgb;
            ASSERT_TRUE(s.reader->GetRGB(pixel, rgb));
            EXPECT_EQ(rgb.red, 200);
            EXPECT_EQ(rgb.green, n.red ? 0 : 100) << "line " << line << " pixel " << pixel;
            EXPECT_EQ(rgb.blue, n.red ? 0 : 50);
        }
    }
}

TEST(WorldPoints, ClockSyncWithTheDocumentedExample) {
    const std::string example = docsExample();
    ASSERT_FALSE(example.empty());
    auto scan = timedScan({0, 1000, 2000}, 4).colour(kScanColour).build();
    scan.header.SetLong(11333, 10);
    scan.header.SetLong(11334, 15);
    scan.header.SetLong(11335, 30);
    InstalledScan s(std::move(scan), example);
    ASSERT_NE(s.world, nullptr);
    ASSERT_EQ(s.world->tracks.size(), 1u);
    EXPECT_DOUBLE_EQ(s.world->trackSyncOffset, 930.0);
    const std::vector<Sample> samples = {
        {930.0, 0.0, 0.0, 0.0, 0.0, true},
        {931.0, M_PI / 2, 1.5, -0.25, 0.0, true},
        {932.0, M_PI, 3.0, -0.5, 0.1, false},
    };
    expectWorldPoints(s, samples, 930.0, 1.0, 0.25);
    const std::string log = s.log();
    EXPECT_NE(log.find("Sensor AngleZ found => use = true\r\n"), std::string::npos);
    EXPECT_NE(log.find("Sensor Flag found => use = false\r\n"), std::string::npos);
}

std::string ppsFile(const std::string& angleUnit, const std::vector<double>& angles) {
    std::ostringstream out;
    out.precision(17);
    out << "<qn><sensors>"
        << "<sensor><sensor_id>AngleZ</sensor_id><sensor_resolution unit=\"" << angleUnit
        << "\"/><sensor_sync>time</sensor_sync></sensor>"
        << "<sensor><sensor_id>PosXYZ</sensor_id><sensor_resolution unit=\"cm\"/>"
        << "<sensor_sync>time</sensor_sync></sensor>"
        << "<sensorSync><sensor:id>PPS</sensor:id><sensor:start>100.0</sensor:start>"
        << "<sensor:stop>98.5</sensor:stop></sensorSync>"
        << "</sensors><datas><data id=\"AngleZ\">";
    for (std::size_t i = 0; i < angles.size(); ++i) {
        out << "<s><data_sync value=\"" << 97.0 + i << "\"/><data_angle value=\"" << angles[i]
            << "\"/></s>";
    }
    out << "</data><data id=\"PosXYZ\">";
    for (std::size_t i = 0; i < angles.size(); ++i) {
        out << "<s><data_sync value=\"" << 97.0 + i << "\"/><data_x value=\"" << 10.0 * i
            << "\"/><data_y value=\"" << -5.0 * i << "\"/><data_z value=\"" << 2.0 * i
            << "\"/></s>";
    }
    out << "</data></datas></qn>";
    return out.str();
}

qnworld::standin::ScanData ppsScan() {
    auto scan = timedScan({500, 1500, 2500, 3500, 4500}, 4)
                    .colour(kScanColour)
                    .acquisitionMode(16)
                    .field(8, {4, 4, 4, 5, 5})
                    .build();
    scan.header.SetLong(11333, 23);  // the clock plays no part
    return scan;
}

TEST(WorldPoints, PpsSync) {
    InstalledScan s(ppsScan(), ppsFile("rad", {0.0, 0.1, 0.2, 0.3, 0.4}));
    ASSERT_NE(s.world, nullptr);
    EXPECT_TRUE(s.world->ppsSync);
    // Line 3 (3.0 s after line 0) is at sensor time 100.
    EXPECT_DOUBLE_EQ(s.world->trackSyncOffset, 97.0);
    std::vector<Sample> samples;
    for (int i = 0; i < 5; ++i) {
        samples.push_back({97.0 + i, 0.1 * i, 0.1 * i, -0.05 * i, 0.02 * i, false});
    }
    expectWorldPoints(s, samples, 97.0, 1.0, 0.25);
}

TEST(WorldPoints, DegreeAndRadianAnglesGiveTheSamePoints) {
    InstalledScan degrees(ppsScan(), ppsFile("deg", {0, 30, 45, 90, 135}));
    InstalledScan radians(ppsScan(),
                          ppsFile("rad", {0, M_PI / 6, M_PI / 4, M_PI / 2, 3 * M_PI / 4}));
    ASSERT_NE(degrees.world, nullptr);
    ASSERT_NE(radians.world, nullptr);
    for (std::int32_t line = 0; line < 5; ++line) {
        ASSERT_EQ(degrees.reader->SkipTo(line, false), line);
        ASSERT_EQ(radians.reader->SkipTo(line, false), line);
        for (std::int32_t pixel = 0; pixel < 4; ++pixel) {
            double dx, dy, dz, rx, ry, rz;
            ASSERT_TRUE(degrees.reader->GetXYZ(pixel, dx, dy, dz));
            ASSERT_TRUE(radians.reader->GetXYZ(pixel, rx, ry, rz));
            EXPECT_NEAR(dx, rx, 1e-12) << line << "/" << pixel;
            EXPECT_NEAR(dy, ry, 1e-12) << line << "/" << pixel;
            EXPECT_NEAR(dz, rz, 1e-12) << line << "/" << pixel;
        }
    }
}

TEST(WorldPoints, RecordedSampleFollowsThePoints) {
    InstalledScan s(ppsScan(), ppsFile("rad", {0.0, 0.1, 0.2, 0.3, 0.4}));
    ASSERT_NE(s.world, nullptr);
    s.world->recordSample = true;
    ASSERT_EQ(s.reader->SkipTo(4, false), 4);
    double x, y, z;
    ASSERT_TRUE(s.reader->GetXYZ(2, x, y, z));
    EXPECT_EQ(s.world->sampleIndex, 4);
    EXPECT_DOUBLE_EQ(s.world->scanTime, 4.5);
    EXPECT_EQ(s.world->sampleTime, 101.0);
    EXPECT_FLOAT_EQ(s.world->sampleAngle, 0.4f);
    EXPECT_FLOAT_EQ(s.world->sampleX, 0.4f);
    EXPECT_NEAR(s.world->sampleMatrix[3], 0.4, 1e-12);
}

TEST(WorldPoints, PerPointPathAllocatesNothingAndLogsNothing) {
    InstalledScan s(ppsScan(), ppsFile("deg", {0, 30, 45, 90, 135}));
    ASSERT_NE(s.world, nullptr);
    s.world->recordSample = true;
    const std::string logBefore = s.log();
    double sum = 0.0;
    const long before = gAllocations.load();
    for (std::int32_t line = 0; line < s.reader->Lines(); ++line) {
        s.reader->SkipTo(line, false);
        for (std::int32_t pixel = 0; pixel < s.reader->Pixel(); ++pixel) {
            double x, y, z;
            QNrgb rgb;
            s.reader->GetXYZ(pixel, x, y, z);
            s.reader->GetRGB(pixel, rgb);
            sum += x + rgb.red;
        }
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    EXPECT_NE(sum, 0.0);
    EXPECT_EQ(s.log(), logBefore);
}

// reserveSamples makes two allocations: the sample array and the lookup's
// copy of the sample times. Whichever fails, the failure reaches the caller
// with the track empty (the samples held before freed, nothing half made),
// and the track can be filled again. LeakSanitizer checks that the array
// made before a failing copy is freed.
TEST(WorldPoints, ReserveThatCannotAllocateLeavesTheTrackEmpty) {
    const auto fill = [](SensorExternBase& track, std::int32_t n) {
        track.reserveSamples(n);
        for (std::int32_t i = 0; i < n; ++i) {
            auto* sample = new SensorPosXYZ;
            sample->time = i;
            ASSERT_TRUE(track.appendSample(sample));
        }
    };
    for (const long failing : {1L, 2L}) {
        SCOPED_TRACE(failing == 1 ? "sample array" : "copy of the times");
        SensorExternBase track;
        fill(track, 4);
        EXPECT_THROW(
            {
                gFailIn = failing;
                track.reserveSamples(1000);
            },
            std::bad_alloc);
        gFailIn = 0;
        EXPECT_EQ(track.samples, nullptr);
        EXPECT_EQ(track.sampleCount, 0);
        EXPECT_EQ(track.sampleCapacity, 0);
        EXPECT_FALSE(track.appendSample(new SensorPosXYZ));
        EXPECT_EQ(track.locate(2.0), nullptr);

        fill(track, 3);
        SensorDataBase* nearest = track.locate(1.2);
        ASSERT_NE(nearest, nullptr);
        EXPECT_EQ(nearest->time, 1.0);
    }
}

// Under the sanitizer build LeakSanitizer checks, at exit, that destroying a
// reader that owns a DynamicWorld with tracks frees every sample, sync
// object and track.
TEST(WorldPoints, ReaderOwningTheWorldFreesItsTracks) {
    auto s = std::make_unique<InstalledScan>(ppsScan(), ppsFile("rad", {0, 1, 2, 3, 4}));
    ASSERT_NE(s->world, nullptr);
    ASSERT_EQ(s->world->tracks.size(), 1u);
    ASSERT_EQ(s->world->tracks[0]->sampleCount, 5);
    s->reader.reset();
    s.reset();
}

}  // namespace
