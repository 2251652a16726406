/*
 * Checks that clouds written as PLY, LAS, CSV or XYZ hold the points they were given, and that
 * failed writes leave the directory as it was. Points go out either whole through writeCloud or in
 * runs through a CloudFile, whose calls must come in the order open, add, close; open takes an
 * announced point count that add may fall short of but not exceed. Results come back through the
 * cloudtest readers, as text lines, or as raw bytes at fixed LAS header positions where rounding
 * must not hide a difference. The fixture gives a test its own temporary directory, and counting
 * the entries there shows whether a temporary or a partial file was left. Cases in a table often
 * share that directory, so an earlier row must leave it in the state the next one expects.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <random>
#include <sstream>

#include "cloud/CloudFile.h"
#include "cloud/CloudFileInfo.h"
#include "cloud/CloudFormat.h"
#include "cloud/CloudReaders.h"
#include "common/AtomicFile.h"
#include "crs/CoordinateSystem.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using qnworld::WorldPoint;
using qnworld::cloud::CloudFormat;

// Survey coordinates (millions of metres) with millimetre detail, a point
// at the smallest and one at the largest value of every axis, and colours
// and intensities at both ends of their ranges.
std::vector<WorldPoint> surveyPoints() {
    // The values follow WorldPoint's order: x, y, z, red, green, blue, line, pixel, intensity,
    // time. Tests index into these rows: the second holds the largest x and the smallest y and z,
    // the third the reverse, and the LAS bounds and intensity checks spell those numbers out, so
    // changing a row means changing them too.
    return {
        {5400000.123, 612345.678, 301.005, 255, 0, 0, 0, 0, 1.0f, 0.0},
        {5400012.5, 612340.001, 299.999, 0, 128, 255, 0, 1, 0.5f, 0.0025},
        {5399998.007, 612351.25, 305.432, 10, 20, 30, 7, 359, 0.0f, 12.345678},
    };
}

// Enough points that every format crosses its block boundaries, with
// coordinates on both sides of zero.
std::vector<WorldPoint> manyPoints(std::size_t count) {
    // The fixed seed makes repeated calls return the same cloud, so a failing index can be looked
    // at again.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> metres(-250.0, 250.0);
    std::vector<WorldPoint> points(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<std::uint8_t>(i);
        points[i] = {metres(random),
                     6000000.0 + metres(random),
                     metres(random),
                     byte,
                     static_cast<std::uint8_t>(255 - byte),
                     7,
                     static_cast<std::int32_t>(i / 1000),
                     static_cast<std::int32_t>(i % 1000),
                     static_cast<float>(i % 1001) / 1000.0f,
                     static_cast<double>(i) * 1e-4};
    }
    return points;
}

// googletest builds a new fixture object for each test, so a directory is never shared between two
// tests, only between the steps of one.
class CloudFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Counts direct entries of whatever name, so a writer's temporary shows up as well as the
    // target. Writers must be closed or destroyed before the count means anything.
    std::size_t filesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    testsupport::TempDir temp_;
    // Bound to what temp_ returns, and members are initialised in declaration order, so temp_ has
    // to stay above this line.
    const fs::path& dir_ = temp_.path();
};

// Only the last extension decides: "dir.x/A.PLY" is PLY despite the dot in the folder, and
// "a.ply.tmp" is unknown. The format given in rows with known set to false is a filler that is not
// compared.
TEST(CloudFormat, ChosenByExtensionWithoutCase) {
    const struct {
        const char* path;
        bool known;
        CloudFormat format;
    } cases[] = {{"a.ply", true, CloudFormat::ePly},     {"dir.x/A.PLY", true, CloudFormat::ePly},
                 {"a.las", true, CloudFormat::eLas},     {"a.Csv", true, CloudFormat::eCsv},
                 {"a.xyz", true, CloudFormat::eXyz},     {"a.txt", false, CloudFormat::ePly},
                 {"a.laz", false, CloudFormat::ePly},    {"noextension", false, CloudFormat::ePly},
                 {"a.ply.tmp", false, CloudFormat::ePly}};
    for (const auto& c : cases) {
        CloudFormat format = CloudFormat::ePly;
        EXPECT_EQ(qnworld::cloud::cloudFormatFromPath(c.path, format), c.known) << c.path;
        // For an unknown extension only the return value is checked; what the output argument then
        // holds is left open.
        if (c.known) {
            EXPECT_EQ(format, c.format) << c.path;
        }
    }
}

// PLY stores coordinates and time as doubles and intensity as float, the types they have in
// memory, so the comparisons are exact equality and not a tolerance.
TEST_F(CloudFiles, PlyReadsBackBitExact) {
    const auto points = surveyPoints();
    std::string error;
    ASSERT_TRUE(qnworld::cloud::writeCloud(path("c.ply"), points, error)) << error;
    cloudtest::PlyFile ply;
    ASSERT_TRUE(cloudtest::readPly(path("c.ply"), ply, error)) << error;
    // Order matters here as much as type. The file puts time before intensity, the other way round
    // from the initialisers in surveyPoints, so a reader that assumed the order in memory would
    // swap the two.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"double", "x"},    {"double", "y"},       {"double", "z"}, {"uchar", "red"},
        {"uchar", "green"}, {"uchar", "blue"},     {"int", "line"}, {"int", "point"},
        {"double", "time"}, {"float", "intensity"}};
    EXPECT_EQ(ply.properties, expected);
    // An assertion and not an expectation, because the loop below indexes ply.points by the size
    // of the input and would run past its end if points were missing.
    ASSERT_EQ(ply.points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(ply.points[i].x, points[i].x);
        EXPECT_EQ(ply.points[i].y, points[i].y);
        EXPECT_EQ(ply.points[i].z, points[i].z);
        EXPECT_EQ(ply.points[i].r, points[i].r);
        EXPECT_EQ(ply.points[i].g, points[i].g);
        EXPECT_EQ(ply.points[i].b, points[i].b);
        EXPECT_EQ(ply.points[i].line, points[i].line);
        // The struct's pixel is the property called point in the file.
        EXPECT_EQ(ply.points[i].point, points[i].pixel);
        EXPECT_EQ(ply.points[i].time, points[i].time);
        EXPECT_EQ(ply.points[i].intensity, points[i].intensity);
    }
}

// LAS 1.4 with format 7 and, for older readers, LAS 1.2 with format 3: the
// same points, each version's own header and record layout.
TEST_F(CloudFiles, LasKeepsSurveyMillimetresAndStatesItsBounds) {
    using Version = qnworld::cloud::CloudOptions::LasVersion;
    // Record lengths follow from the formats: format 7 takes 36 bytes and two int32 extra fields
    // add 8, giving 44, while format 3 is written without extra bytes at its plain 34. That is
    // also why 1.2 has no record describing extra bytes.
    const struct {
        Version version;
        int minor, headerSize, format, recordLength;
        bool wktBit;
        unsigned records;  // 1.4: the extra bytes and the time base records
    } versions[] = {{Version::eV14, 4, 375, 7, 44, true, 2},
                    {Version::eV12, 2, 227, 3, 34, false, 0}};
    const auto points = surveyPoints();
    for (const auto& v : versions) {
        SCOPED_TRACE(v.minor);
        qnworld::cloud::CloudOptions options;
        options.lasVersion = v.version;
        std::string error;
        ASSERT_TRUE(qnworld::cloud::writeCloud(path("c.las"), points, options, error)) << error;
        cloudtest::LasFile las;
        ASSERT_TRUE(cloudtest::readLas(path("c.las"), las, error)) << error;
        EXPECT_EQ(las.versionMajor, 1);
        EXPECT_EQ(las.versionMinor, v.minor);
        EXPECT_EQ(las.headerSize, v.headerSize);
        EXPECT_EQ(las.recordCount, v.records);
        EXPECT_EQ(las.format, v.format);
        EXPECT_EQ(las.recordLength, v.recordLength);
        // 1.4: must be 0 for formats above 5; 1.2: the only count there is.
        EXPECT_EQ(las.legacyCount, v.minor == 4 ? 0u : points.size());
        EXPECT_EQ((las.globalEncoding & 0x10) != 0, v.wktBit) << "WKT bit iff format 7";
        EXPECT_EQ(las.globalEncoding & 1, 0) << "no adjusted standard GPS time";
        EXPECT_EQ(las.count, points.size());
        EXPECT_EQ(las.countReturn1, points.size());
        for (int i = 0; i < 3; ++i) {
            // Scale and offset are compared exactly since the integer test recomputes stored
            // values from the same numbers. For these points the x offset would be
            // floor(5399998.007) = 5399998.
            EXPECT_EQ(las.scale[i], 0.001);
            EXPECT_EQ(las.offset[i], std::floor(las.offset[i])) << "offset in whole metres";
        }
        ASSERT_EQ(las.points.size(), points.size());
        // The intensities 1.0, 0.5 and 0.0 times 65535: the middle one is 32767.5 and rounds up to
        // 32768.
        const double intensities[] = {65535, 32768, 0};
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Half of the 0.001 scale is the largest error that rounding to the nearest step can
            // cause, so a truncating writer would fail here. Time, next, is a double in LAS and
            // must match exactly.
            EXPECT_NEAR(las.points[i].x, points[i].x, 0.0005);
            EXPECT_NEAR(las.points[i].y, points[i].y, 0.0005);
            EXPECT_NEAR(las.points[i].z, points[i].z, 0.0005);
            EXPECT_EQ(las.points[i].time, points[i].time);
            EXPECT_EQ(las.points[i].r, points[i].r);
            EXPECT_EQ(las.points[i].g, points[i].g);
            EXPECT_EQ(las.points[i].b, points[i].b);
            EXPECT_EQ(las.points[i].intensity, intensities[i]);
        }
        // These literals are the extremes of surveyPoints, taken from its second and third points;
        // the first lies between them on x, y and z.
        EXPECT_NEAR(las.bounds.minX, 5399998.007, 0.0005);
        EXPECT_NEAR(las.bounds.maxX, 5400012.5, 0.0005);
        EXPECT_NEAR(las.bounds.minY, 612340.001, 0.0005);
        EXPECT_NEAR(las.bounds.maxY, 612351.25, 0.0005);
        EXPECT_NEAR(las.bounds.minZ, 299.999, 0.0005);
        EXPECT_NEAR(las.bounds.maxZ, 305.432, 0.0005);
    }
}

// The stored value is the intensity times 65535, rounded to nearest: 0.25 gives 16383.75 and so
// 16384. Values outside 0 to 1 go to the nearer end, infinity counts as too large, and NaN becomes
// 0, because converting any of these to a 16-bit integer unclamped would be undefined or wrap.
TEST_F(CloudFiles, LasIntensityIsScaledTo16BitsAndClamped) {
    const struct {
        float intensity;
        double stored;
    } cases[] = {{0.0f, 0},     {1.0f, 65535}, {0.25f, 16384},    {1.0f / 65535, 1}, {-0.5f, 0},
                 {1.5f, 65535}, {NAN, 0},      {INFINITY, 65535}, {0.5f, 32768}};
    std::vector<WorldPoint> points;
    for (const auto& c : cases) {
        // Position and time are the same for the whole cloud, so the order of the records is the
        // only link between a stored intensity and its case.
        WorldPoint p = surveyPoints()[0];
        p.intensity = c.intensity;
        points.push_back(p);
    }
    std::string error;
    ASSERT_TRUE(qnworld::cloud::writeCloud(path("i.las"), points, error)) << error;
    cloudtest::LasFile las;
    ASSERT_TRUE(cloudtest::readLas(path("i.las"), las, error)) << error;
    ASSERT_EQ(las.points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(las.points[i].intensity, cases[i].stored) << cases[i].intensity;
}

// Every stored integer is llround((v - floor(smallest v)) / 0.001) and the
// header's bounds are those of the integers, however the smallest values
// arrive: all in the first points, a little lower in every block of the
// writer, or a metre lower with every point added (more steps than the
// writer follows); also on half millimetres, where every quotient is a
// rounding tie, and over more records than the writer patches at once.
TEST_F(CloudFiles, LasIntegersAreExactHoweverTheSmallestValuesArrive) {
    // The drift sets when the smallest value turns up. Rising by 1e-4 over 100000 points moves 10
    // m, so the minimum comes early; falling over 300000 moves 30 m, so new minima keep coming
    // until near the end. The last row sinks by 70 km, which is still only 70 million steps of a
    // millimetre and fits 32 bits.
    const struct {
        const char* what;
        std::size_t count;
        double drift;  // metres per point along x and z
        bool halfMillimetres;
        bool oneByOne;
    } cases[] = {
        {"rising", 100000, 1e-4, false, false},
        {"falling", 300000, -1e-4, false, false},
        {"falling on half millimetres", 300000, -1e-4, true, false},
        {"a metre lower with every point", 70000, -1.0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937_64 random(5);
        std::uniform_real_distribution<double> metres(-5.0, 5.0);
        std::vector<WorldPoint> points(c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            // y gets no drift, so within one cloud the axes differ in how their minimum arrives
            // and an offset mixed up between axes would show.
            const double shift = c.drift * static_cast<double>(i);
            double v[3] = {5400000.0 + metres(random) + shift, 612345.0 + metres(random),
                           metres(random) + shift};
            // Moves a value to the middle of its millimetre: 1.2347 becomes 1.2345, which lies
            // 234.5 steps above an offset of 1. The smallest difference in how the quotient is
            // computed can then change the rounded integer.
            if (c.halfMillimetres) {
                for (double& value : v) value = std::floor(value * 1000.0) / 1000.0 + 0.0005;
            }
            points[i] = {v[0], v[1], v[2], 1, 2, 3, 0, static_cast<std::int32_t>(i), 0.5f, 0.0};
        }
        std::string error;
        qnworld::cloud::CloudFile cloud(path("exact.las"));
        ASSERT_TRUE(cloud.open(points.size(), error)) << error;
        for (std::size_t done = 0; done < points.size();) {
            // Either one point per add() or the whole cloud in a single call; the latter ends the
            // loop after one round.
            const std::size_t n = c.oneByOne ? 1 : points.size();
            ASSERT_TRUE(cloud.add(points.data() + done, n, error)) << error;
            done += n;
        }
        ASSERT_TRUE(cloud.close(error)) << error;

        // The expected offsets come from a scan over the finished cloud, something a streaming
        // writer can't do before its first record. floor goes downwards for negative values too,
        // so a minimum of -4.3 gives -5 and the integers stay non-negative.
        double offset[3];
        for (int a = 0; a < 3; ++a) {
            double low = std::numeric_limits<double>::infinity();
            for (const WorldPoint& p : points)
                low = std::min(low, a == 0 ? p.x : a == 1 ? p.y : p.z);
            offset[a] = std::floor(low);
        }
        // Read as bytes, so that the stored integers themselves are compared and not coordinates
        // that were already scaled back to doubles.
        const std::string bytes = testsupport::readFile(path("exact.las"));
        // Positions in the LAS header: 96 holds where the point data starts, 105 the length of a
        // record. A record begins with x, y and z as three int32, hence the 4 * a below.
        const auto dataOffset = cloudtest::le<std::uint32_t>(bytes, 96);
        const auto recordLength = cloudtest::le<std::uint16_t>(bytes, 105);
        std::int32_t low[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
        std::int32_t high[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double v[3] = {points[i].x, points[i].y, points[i].z};
            for (int a = 0; a < 3; ++a) {
                const auto expected =
                    static_cast<std::int32_t>(std::llround((v[a] - offset[a]) / 0.001));
                const auto stored =
                    cloudtest::le<std::int32_t>(bytes, dataOffset + recordLength * i + 4 * a);
                // The counter rises with every mismatch but only the first five are printed, so a
                // wrong offset doesn't flood the log with hundreds of thousands of lines. The
                // total is checked after the loop.
                if (stored != expected && wrong++ < 5) {
                    ADD_FAILURE() << "point " << i << " axis " << a << ": " << stored
                                  << " instead of " << expected;
                }
                // Collected from the expected integers, not the stored ones, so a wrong record
                // can't make a wrong bound look right.
                low[a] = std::min(low[a], expected);
                high[a] = std::max(high[a], expected);
            }
        }
        EXPECT_EQ(wrong, 0u);
        for (int a = 0; a < 3; ++a) {
            // The three offsets lie side by side from 155, while the bounds are interleaved from
            // 179 as max x, min x, max y, min y, and so on, hence the stride of 16. Equality is
            // exact, so a bound must be computed as integer * 0.001 + offset; the unrounded
            // extreme of the input would generally differ in its last digits.
            EXPECT_EQ(cloudtest::le<double>(bytes, 155 + 8 * a), offset[a]) << a;
            EXPECT_EQ(cloudtest::le<double>(bytes, 179 + 16 * a), high[a] * 0.001 + offset[a]) << a;
            EXPECT_EQ(cloudtest::le<double>(bytes, 187 + 16 * a), low[a] * 0.001 + offset[a]) << a;
        }
    }
}

// At the edge of what 32 bits hold at 0.001 m: a point whose integer against
// the writer's first guess of the offset does not fit, but fits against the
// final one, is stored exactly; a millimetre more is refused. Each point
// comes in an add() of its own, so the guess changes between them.
TEST_F(CloudFiles, LasExtentUpToTheLargestIntegerIsStoredExactly) {
    // The largest int32 is 2147483647. With an offset of 0, 2147483.6472 / 0.001 is 2147483647.2
    // and rounds to just that, while 2147483.6482 rounds to 2147483648 and no longer fits. The
    // first two rows hold the same points in opposite order.
    const struct {
        const char* what;
        std::vector<double> xs;
        bool stored;
    } cases[] = {
        {"largest above a first guess", {0.0, 2147483.6472}, true},
        {"largest first, then the smallest", {2147483.6472, 0.0}, true},
        {"a millimetre beyond", {0.0, 2147483.6482}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = path("edge.las");
        std::string error;
        {
            // The inner scope destroys the writer before the directory is counted.
            qnworld::cloud::CloudFile cloud(target);
            ASSERT_TRUE(cloud.open(c.xs.size(), error)) << error;
            for (const double x : c.xs) {
                const WorldPoint p{x, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0};
                // add() has to succeed even in the row that is refused: whether an extent fits
                // depends on the final offset, so the verdict comes from close().
                ASSERT_TRUE(cloud.add(&p, 1, error)) << error;
            }
            EXPECT_EQ(cloud.close(error), c.stored) << error;
        }
        if (!c.stored) {
            EXPECT_NE(error.find("extent in x"), std::string::npos) << error;
            EXPECT_EQ(filesInDir(), 0u);
            continue;
        }
        const std::string bytes = testsupport::readFile(target);
        EXPECT_EQ(cloudtest::le<double>(bytes, 155), 0.0) << "x offset";
        const auto dataOffset = cloudtest::le<std::uint32_t>(bytes, 96);
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            // The x field is the first in a record, and the offset was just seen to be 0, so the
            // integer is simply x in millimetres.
            EXPECT_EQ(cloudtest::le<std::int32_t>(
                          bytes, dataOffset + cloudtest::le<std::uint16_t>(bytes, 105) * i),
                      std::llround(c.xs[i] / 0.001))
                << i;
        }
        EXPECT_EQ(cloudtest::le<double>(bytes, 179), 2147483647 * 0.001) << "max x";
        // The refused row expects an empty directory, so the file of the row before must be gone
        // by then.
        fs::remove(target);
    }
}

// LAS 1.2 counts points in 32 bits: a larger announced count is refused
// before any point is written, the largest one it holds is taken.
TEST_F(CloudFiles, Las12RefusesMorePointsThanItCounts) {
    qnworld::cloud::CloudOptions options;
    options.lasVersion = qnworld::cloud::CloudOptions::LasVersion::eV12;
    const std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
    std::string error;
    {
        // Refused by open() on the announced count alone. The scope ends the writer's life before
        // the directory is checked for leftovers.
        qnworld::cloud::CloudFile cloud(path("big.las"), options);
        EXPECT_FALSE(cloud.open(most + 1, error));
        EXPECT_NE(error.find("big.las: LAS 1.2 holds at most 4294967295 points"), std::string::npos)
            << error;
    }
    EXPECT_EQ(filesInDir(), 0u);
    const auto points = surveyPoints();
    qnworld::cloud::CloudFile cloud(path("c.las"), options);
    // Announces 4294967295 points but adds three. The announcement is only an upper limit, so the
    // file must state a count of 3.
    ASSERT_TRUE(cloud.open(most, error) && cloud.add(points.data(), points.size(), error) &&
                cloud.close(error))
        << error;
    cloudtest::LasFile las;
    ASSERT_TRUE(cloudtest::readLas(path("c.las"), las, error)) << error;
    EXPECT_EQ(las.count, points.size());
}

// The CRS where each format keeps it: LAS 1.4 one WKT record, LAS 1.2
// GeoTIFF keys, PLY a comment; without one, no trace of it.
TEST_F(CloudFiles, CrsIsWrittenWhereEachFormatKeepsIt) {
    qnworld::cloud::CloudOptions options;
    // Creates an empty coordinate system inside the optional, which the call below then fills, its
    // WKT text included.
    options.crs.emplace();
    std::string error;
    ASSERT_TRUE(qnworld::crs::resolveCoordinateSystem("EPSG:25832", *options.crs, error)) << error;
    const auto points = surveyPoints();

    ASSERT_TRUE(qnworld::cloud::writeCloud(path("c14.las"), points, options, error)) << error;
    cloudtest::LasFile las;
    ASSERT_TRUE(cloudtest::readLas(path("c14.las"), las, error)) << error;
    ASSERT_EQ(las.records.size(), 3u);  // the CRS first, then the run's two
    EXPECT_EQ(las.records[0].userId, "LASF_Projection");
    EXPECT_EQ(las.records[0].id, 2112);
    // The record's text ends in a zero byte that counts towards its length, so the payload is one
    // byte longer than the WKT string.
    EXPECT_EQ(las.records[0].payload, options.crs->wkt + '\0');
    EXPECT_TRUE(las.globalEncoding & 0x10);
    EXPECT_EQ(las.points.size(), points.size());

    // The same options object is used again with only the version changed, so the CRS is the same
    // one in a different encoding.
    options.lasVersion = qnworld::cloud::CloudOptions::LasVersion::eV12;
    ASSERT_TRUE(qnworld::cloud::writeCloud(path("c12.las"), points, options, error)) << error;
    cloudtest::LasFile las12;
    ASSERT_TRUE(cloudtest::readLas(path("c12.las"), las12, error)) << error;
    ASSERT_EQ(las12.records.size(), 1u);
    EXPECT_EQ(las12.records[0].id, 34735);
    const std::string& keys = las12.records[0].payload;
    // A GeoTIFF key directory is made of 16-bit numbers: a header of four, then four for each key,
    // so three keys take 8 + 3 * 8 = 32 bytes. The last number of the header, at byte 6, is the
    // key count. Key k starts at 8 + 8 * k with its id and has its value 6 bytes later: the first
    // has its id at 8 and value at 14, the third at 24 and 30.
    ASSERT_EQ(keys.size(), 8u + 3 * 8);
    EXPECT_EQ(cloudtest::le<std::uint16_t>(keys, 6), 3);  // keys
    EXPECT_EQ(cloudtest::le<std::uint16_t>(keys, 8), 1024);
    EXPECT_EQ(cloudtest::le<std::uint16_t>(keys, 14), 1);  // projected
    EXPECT_EQ(cloudtest::le<std::uint16_t>(keys, 24), 3072);
    EXPECT_EQ(cloudtest::le<std::uint16_t>(keys, 30), 25832);
    EXPECT_EQ(las12.globalEncoding, 0);

    ASSERT_TRUE(qnworld::cloud::writeCloud(path("c.ply"), points, options, error)) << error;
    const std::string ply = testsupport::readFile(path("c.ply"));
    // The search text includes the line breaks on both sides, so the comment must be a header line
    // of its own directly before the vertex element.
    EXPECT_NE(ply.find("\ncomment crs " + options.crs->wkt + "\nelement vertex 3\n"),
              std::string::npos);
    cloudtest::PlyFile read;
    EXPECT_TRUE(cloudtest::readPly(path("c.ply"), read, error)) << error;

    ASSERT_TRUE(qnworld::cloud::writeCloud(path("none.ply"), points, error)) << error;
    EXPECT_EQ(testsupport::readFile(path("none.ply")).find("crs"), std::string::npos);
}

TEST_F(CloudFiles, LasTimeOffsetMovesOnlyTheLasTime) {
    qnworld::cloud::CloudOptions options;
    options.lasTimeOffset = 12.5;
    auto points = surveyPoints();
    // Adding 0.0 to -0.0 gives +0.0. A negative zero therefore reveals whether a time was passed
    // through an addition when no offset is set.
    points[0].time = -0.0;
    std::string error;
    ASSERT_TRUE(qnworld::cloud::writeCloud(path("t.las"), points, options, error)) << error;
    ASSERT_TRUE(qnworld::cloud::writeCloud(path("t.ply"), points, options, error)) << error;
    ASSERT_TRUE(qnworld::cloud::writeCloud(path("zero.las"), points, error)) << error;
    cloudtest::LasFile las, zero;
    cloudtest::PlyFile ply;
    ASSERT_TRUE(cloudtest::readLas(path("t.las"), las, error)) << error;
    ASSERT_TRUE(cloudtest::readLas(path("zero.las"), zero, error)) << error;
    ASSERT_TRUE(cloudtest::readPly(path("t.ply"), ply, error)) << error;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Exact equality holds because the test does the same double addition as is expected of
        // the writer. The PLY got the same options and must still show the unshifted time.
        EXPECT_EQ(las.points[i].time, points[i].time + 12.5);
        EXPECT_EQ(ply.points[i].time, points[i].time);
    }
    // Comparing with == can't tell -0.0 from 0.0, so the sign bit is looked at.
    EXPECT_TRUE(std::signbit(zero.points[0].time)) << "no offset: the time as it was";
}

TEST_F(CloudFiles, FilesAreNotLocalisedUnderADecimalCommaLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the string that setlocale returns may be overwritten by the next
    // call.
    const std::string saved = previous ? previous : "C";
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // Sets the C++ locale that new streams take over, next to the C locale that printf-like
    // functions use. Constructing a named locale that isn't installed throws, so it is only tried
    // when setlocale accepted the name.
    std::locale::global(comma ? std::locale("de_DE.UTF-8") : std::locale::classic());
    // Enough vertices that digit grouping would show in the PLY header.
    std::vector<WorldPoint> many(1500, surveyPoints()[0]);
    std::string error;
    // The result is kept and asserted later: an assertion returns from the test on failure, which
    // here would leave the German locale set for the tests that follow.
    const bool written = qnworld::cloud::writeCloud(path("c.csv"), surveyPoints(), error) &&
                         qnworld::cloud::writeCloud(path("c.xyz"), surveyPoints(), error) &&
                         qnworld::cloud::writeCloud(path("many.ply"), many, error);
    std::locale::global(std::locale::classic());
    // Has to come after the line above, since setting a named global C++ locale also sets the C
    // locale and would undo the restored one.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(written) << error;

    std::ifstream csv(path("c.csv"));
    std::string header, first;
    std::getline(csv, header);
    std::getline(csv, first);
    EXPECT_EQ(header, "x,y,z,red,green,blue,line,point,time");
    // Coordinates have four decimals and time six, with points as decimal marks. A decimal comma
    // would also add columns to the line. XYZ, below, keeps only position and colour.
    EXPECT_EQ(first, "5400000.1230,612345.6780,301.0050,255,0,0,0,0,0.000000");
    std::ifstream xyz(path("c.xyz"));
    std::getline(xyz, first);
    EXPECT_EQ(first, "5400000.1230 612345.6780 301.0050 255 0 0");
    cloudtest::PlyFile ply;
    ASSERT_TRUE(cloudtest::readPly(path("many.ply"), ply, error)) << error;
    // With digit grouping the header would say 1.500 and not 1500.
    EXPECT_EQ(ply.vertexCount, 1500u);
    // Comes last so that the checks above run in either case; the skip only reports that the comma
    // locale itself was not exercised.
    if (!comma) GTEST_SKIP() << "no decimal-comma locale installed; checked under C only";
}

// Every colour channel value has its decimal text, in both text formats.
TEST_F(CloudFiles, TextColoursAreTheirDecimalValues) {
    // Red runs up, green down and blue at half speed, so the channels differ in nearly every row
    // and a swap is noticed: row 10 must read 10, 245, 5.
    std::vector<WorldPoint> points(256, surveyPoints()[0]);
    for (int v = 0; v < 256; ++v) {
        points[v].r = static_cast<std::uint8_t>(v);
        points[v].g = static_cast<std::uint8_t>(255 - v);
        points[v].b = static_cast<std::uint8_t>(v / 2);
    }
    std::string error;
    ASSERT_TRUE(qnworld::cloud::writeCloud(path("c.csv"), points, error)) << error;
    ASSERT_TRUE(qnworld::cloud::writeCloud(path("c.xyz"), points, error)) << error;
    std::ifstream csv(path("c.csv"));
    std::ifstream xyz(path("c.xyz"));
    std::string line;
    // Drops the CSV's heading line. XYZ has none, so its first line is already a point, and from
    // here both files advance by one line per value.
    std::getline(csv, line);
    for (int v = 0; v < 256; ++v) {
        const std::string colours =
            std::to_string(v) + "," + std::to_string(255 - v) + "," + std::to_string(v / 2);
        ASSERT_TRUE(std::getline(csv, line));
        EXPECT_EQ(line, "5400000.1230,612345.6780,301.0050," + colours + ",0,0,0.000000");
        ASSERT_TRUE(std::getline(xyz, line));
        EXPECT_EQ(line, "5400000.1230 612345.6780 301.0050 " + std::to_string(v) + " " +
                            std::to_string(255 - v) + " " + std::to_string(v / 2));
    }
}

// The failures come at different stages: NaN in a point, an extent of 3.0e6 m that would need
// 3000000000 steps where int32 ends at 2147483647, a folder that doesn't exist, and an extension
// without a format. The outcome must be the same: false, a message on a single line, and an empty
// directory.
TEST_F(CloudFiles, FailureLeavesNoFileBehind) {
    auto withNaN = surveyPoints();
    withNaN[1].y = std::nan("");
    const struct {
        const char* name;
        std::string target;
        std::vector<WorldPoint> points;
    } cases[] = {
        {"LAS cannot hold NaN", path("nan.las"), withNaN},
        {"LAS extent beyond int32 millimetres",
         path("wide.las"),
         {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {3.0e6, 0, 0, 0, 0, 0, 0, 1, 0, 0}}},
        {"missing folder", path("no/such/folder/c.ply"), surveyPoints()},
        {"unknown extension", path("c.txt"), surveyPoints()},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(qnworld::cloud::writeCloud(c.target, c.points, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(c.target)) << c.name;
        EXPECT_EQ(filesInDir(), 0u) << c.name << ": a temporary was left";
    }
}

TEST_F(CloudFiles, FailedWriteKeepsThePreviousFile) {
    std::string error;
    ASSERT_TRUE(qnworld::cloud::writeCloud(path("c.las"), surveyPoints(), error)) << error;
    // Kept as bytes, so that even a rewrite with equal points but a different header would be
    // noticed.
    const std::string before = testsupport::readFile(path("c.las"));
    auto bad = surveyPoints();
    bad[0].z = INFINITY;
    EXPECT_FALSE(qnworld::cloud::writeCloud(path("c.las"), bad, error));
    EXPECT_EQ(testsupport::readFile(path("c.las")), before);
    // The one entry is the earlier c.las; a second would be a leftover temporary.
    EXPECT_EQ(filesInDir(), 1u);

    // A writer that runs out of memory half-way: the exception passes on,
    // the temporary goes and the previous file stays.
    EXPECT_THROW(qnworld::writeFileAtomically(
                     path("c.las"),
                     [](std::ostream& stream, std::string&) -> bool {
                         stream << "half a cloud";
                         throw std::bad_alloc();
                     },
                     error),
                 std::bad_alloc);
    EXPECT_EQ(testsupport::readFile(path("c.las")), before);
    EXPECT_EQ(filesInDir(), 1u) << "a temporary was left";
}

// Streaming changes nothing: a file written in runs of any size, after
// announcing any larger count, holds the bytes of the one written whole.
TEST_F(CloudFiles, RunsAndAnnouncedCountDoNotChangeTheBytes) {
    // The run sizes split these 70000 points unevenly: 4093 gives 17 full runs and one of 419,
    // 29127 two and one of 11746. Announced counts also differ in their number of digits, five
    // against nine, which must not show in a text header such as PLY's.
    const auto points = manyPoints(70000);
    const struct {
        std::uint64_t announced;
        std::size_t run;
    } cases[] = {{70000, 70000}, {70000, 1}, {99999, 4093}, {100000, 29127}, {123456789, 30000}};
    for (const char* name : {"c.ply", "c.las", "c.csv", "c.xyz"}) {
        std::string error;
        ASSERT_TRUE(qnworld::cloud::writeCloud(path(name), points, error)) << error;
        const std::string whole = testsupport::readFile(path(name));
        for (const auto& c : cases) {
            const std::string target = path(std::string("runs-") + name);
            qnworld::cloud::CloudFile cloud(target);
            ASSERT_TRUE(cloud.open(c.announced, error)) << error;
            for (std::size_t i = 0; i < points.size(); i += c.run) {
                // The last run is cut to what is left, otherwise add() would read past the end of
                // the points.
                const std::size_t n = std::min(c.run, points.size() - i);
                ASSERT_TRUE(cloud.add(points.data() + i, n, error)) << error;
            }
            ASSERT_TRUE(cloud.close(error)) << error;
            // Compared inside EXPECT_TRUE, so a failure prints the case and not two whole files.
            EXPECT_TRUE(testsupport::readFile(target) == whole)
                << name << " announced " << c.announced << " in runs of " << c.run;
        }
    }
    // Reads what the last row left behind, the cloud announced as 123456789 and written in runs of
    // 30000. Equal bytes alone would not show that both files are right.
    cloudtest::PlyFile ply;
    std::string error;
    ASSERT_TRUE(cloudtest::readPly(path("runs-c.ply"), ply, error)) << error;
    EXPECT_EQ(ply.vertexCount, points.size());
    cloudtest::LasFile las;
    ASSERT_TRUE(cloudtest::readLas(path("runs-c.las"), las, error)) << error;
    ASSERT_EQ(las.points.size(), points.size());
    // The step of 997 samples 71 points spread over the whole file, the runs' borders not being of
    // special interest here.
    for (std::size_t i = 0; i < points.size(); i += 997) {
        EXPECT_NEAR(las.points[i].x, points[i].x, 0.0005) << i;
        EXPECT_NEAR(las.points[i].y, points[i].y, 0.0005) << i;
        EXPECT_EQ(las.points[i].time, points[i].time) << i;
        EXPECT_EQ(las.points[i].g, points[i].g) << i;
    }
}

// Announcing 1000 points and adding none is allowed, and the headers must say 0.
TEST_F(CloudFiles, EmptyCloudsAreWellFormed) {
    std::string error;
    for (const char* name : {"e.ply", "e.las"}) {
        qnworld::cloud::CloudFile cloud(path(name));
        ASSERT_TRUE(cloud.open(1000, error) && cloud.close(error)) << error;
    }
    cloudtest::PlyFile ply;
    ASSERT_TRUE(cloudtest::readPly(path("e.ply"), ply, error)) << error;
    EXPECT_EQ(ply.vertexCount, 0u);
    cloudtest::LasFile las;
    ASSERT_TRUE(cloudtest::readLas(path("e.las"), las, error)) << error;
    EXPECT_EQ(las.count, 0u);
    // With no points there is no smallest value to take the floor of, so the offset has to be a
    // plain 0 and not a leftover start value such as infinity.
    EXPECT_EQ(las.offset[0], 0.0);
}

TEST_F(CloudFiles, UnfinishedOrOverfullCloudLeavesNothing) {
    const auto points = surveyPoints();
    std::string error;
    {
        // Leaves the scope without close(), so it is the destructor that must clear away what was
        // written, even though three points were accepted.
        qnworld::cloud::CloudFile cloud(path("gone.ply"));
        ASSERT_TRUE(cloud.open(10, error) && cloud.add(points.data(), 3, error)) << error;
    }
    EXPECT_EQ(filesInDir(), 0u) << "a cloud never closed left a file";
    qnworld::cloud::CloudFile cloud(path("full.csv"));
    ASSERT_TRUE(cloud.open(2, error)) << error;
    // One point over the announced two makes the add() itself fail, and the message names the file
    // concerned.
    EXPECT_FALSE(cloud.add(points.data(), 3, error));
    EXPECT_NE(error.find("full.csv"), std::string::npos) << error;
}

}  // namespace

// What a LAS 1.4 file keeps of the run, read with the format's own layout:
// the extra bytes record describing the scan line and point index after
// format 7's fields, their values in each record, and the time base record
// that says which clock the GPS time field counts; info reads both back.
TEST_F(CloudFiles, Las14KeepsTheLineThePointIndexAndTheTimeBase) {
    // The payload is text with one key=value line each for base and offset, and the offset is
    // written in its short form, 0 or 12.5. Both rows write to the same path, the second replacing
    // the first.
    const struct {
        qnworld::cloud::CloudOptions::TimeBase base;
        double offset;
        const char* payload;
        const char* infoBase;
    } cases[] = {
        {qnworld::cloud::CloudOptions::TimeBase::eScan, 0.0, "base=scan\noffset=0\n", "scan"},
        {qnworld::cloud::CloudOptions::TimeBase::eSensor, 12.5, "base=sensor\noffset=12.5\n",
         "sensor"},
    };
    const auto points = surveyPoints();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        qnworld::cloud::CloudOptions options;
        options.lasTimeBase = c.base;
        options.lasTimeOffset = c.offset;
        std::string error;
        ASSERT_TRUE(qnworld::cloud::writeCloud(path("r.las"), points, options, error)) << error;
        cloudtest::LasFile las;
        ASSERT_TRUE(cloudtest::readLas(path("r.las"), las, error)) << error;
        ASSERT_EQ(las.records.size(), 2u);
        EXPECT_EQ(las.records[0].userId, "LASF_Spec");
        EXPECT_EQ(las.records[0].id, 4);
        const std::string& descriptors = las.records[0].payload;
        // A descriptor is 192 bytes: two reserved, the type at 2, the options at 3, then a name
        // field of 32 bytes from 4.
        ASSERT_EQ(descriptors.size(), 2u * 192);
        const char* names[2] = {"scan_line", "point_index"};
        for (std::size_t k = 0; k < 2; ++k) {
            const std::string d = descriptors.substr(192 * k, 192);
            EXPECT_EQ(d[2], 6) << "type: int32";
            EXPECT_EQ(d[3], 0) << "options: no no-data, limits, scale or offset";
            // The name is padded with zero bytes to its full 32. Going through c_str() ends it at
            // the first zero, so it compares equal to the plain name.
            EXPECT_EQ(d.substr(4, 32).c_str(), std::string(names[k]));
        }
        EXPECT_EQ(las.records[1].userId, "qnworld");
        EXPECT_EQ(las.records[1].id, 1);
        EXPECT_EQ(las.records[1].payload, c.payload);
        ASSERT_EQ(las.points.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(las.points[i].line, points[i].line) << i;
            EXPECT_EQ(las.points[i].point, points[i].pixel) << i;
            EXPECT_EQ(las.points[i].time, points[i].time + c.offset) << i;
        }
        qnworld::cloud::CloudFileInfo info;
        ASSERT_TRUE(qnworld::cloud::readCloudFileInfo(path("r.las"), info, error)) << error;
        EXPECT_EQ(info.runTimeBase, c.infoBase);
        EXPECT_EQ(info.runTimeOffset, c.offset);
        // The extra fields follow those of format 7 in the order of their descriptors, which makes
        // the second one the last of the schema.
        EXPECT_EQ(info.schema.back().name, "point_index");
        EXPECT_EQ(info.schema.back().type, "int32");
    }
}
