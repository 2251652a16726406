/*
 * Checks the reader that describes LAS and PLY clouds from their headers, along with the writer
 * and the CRS record maker it must agree with. Most tests write a small cloud with the tool's own
 * writer, load the bytes into a string, patch, cut or extend them at known header offsets, write
 * the result to a new file and read that back. A good file must yield the expected description; a
 * bad one must fail with an error that gives the reason. PLY variants which the tool's writer does
 * not produce are spelled out by hand. The patched offsets are those of the LAS header, so they
 * hold only as long as the writer keeps to that layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "cloud/CloudFile.h"
#include "cloud/CloudFileInfo.h"
#include "cloud/LasCrsRecords.h"
#include "support/TestSupport.h"

namespace {

using qnworld::WorldPoint;
using qnworld::cloud::CloudFileInfo;
using qnworld::cloud::CloudKind;
using qnworld::cloud::readCloudFileInfo;
using testsupport::readFile;
using testsupport::writeFile;

// The first point holds no extreme on any axis, and the lowest and highest values of the three
// axes come from different points. Bounds taken from the first or last point, or from one point as
// a whole, would therefore be noticed.
std::vector<WorldPoint> points() {
    return {{612345.678, 5400000.123, 301.005, 255, 0, 0, 0, 0, 0.0f, 0.0},
            {612340.001, 5400012.5, 299.999, 0, 128, 255, 0, 1, 0.0f, 0.5},
            {612351.25, 5399998.007, 305.432, 10, 20, 30, 7, 359, 0.0f, 12.25}};
}

// Joins with a bare comma. A comma followed by a space in an expected list therefore belongs to a
// field's own name, as in "return, returns".
std::string names(const CloudFileInfo& info) {
    std::string text;
    for (const auto& f : info.schema) text += (text.empty() ? "" : ",") + f.name;
    return text;
}

// Low byte first, whatever the host's byte order: 25832 is 0x64E8 and gives E8 64. Bits above the
// sixteenth are lost, so the caller must keep to 16 bits.
std::string le16(unsigned v) { return {char(v & 255), char(v >> 8)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string le64(std::uint64_t v) { return le32(std::uint32_t(v)) + le32(std::uint32_t(v >> 32)); }

// A variable-length record of user id `user`, id `id`, holding `payload`.
std::string vlr(const std::string& user, unsigned id, const std::string& payload) {
    // The header takes 54 bytes: 2 reserved, 16 of user id padded with zeros, 2 of id, 2 of
    // payload length and 32 of description. The user id may have at most 16 characters, or the
    // padding length would wrap around, and the payload at most 65535 bytes, as its length has 16
    // bits.
    std::string r = le16(0) + user + std::string(16 - user.size(), '\0') + le16(id) +
                    le16(unsigned(payload.size())) + std::string(32, '\0');
    return r + payload;
}

// The LAS the tool writes with `records` (`count` of them) inserted after its
// own records, the offset to the point data and the record count patched to
// match.
std::string withRecords(std::string las, const std::string& records, std::uint32_t count) {
    // Byte 96 of a LAS header holds the offset to the point data and byte 100 the number of
    // variable-length records. Both are copied straight into integers, which takes a little-endian
    // host.
    std::uint32_t offset, own;
    std::memcpy(&offset, las.data() + 96, 4);
    std::memcpy(&own, las.data() + 100, 4);
    // The old offset is where the points begin, so the new records land behind the existing ones
    // and push the points back. The two header fields lie before that place and do not move.
    las.insert(offset, records);
    const std::string newOffset = le32(offset + std::uint32_t(records.size()));
    las.replace(96, 4, newOffset);
    // The count is taken on trust and not checked against `records`, which lets a test announce a
    // record that is not there.
    las.replace(100, 4, le32(own + count));
    return las;
}

// GoogleTest makes a new fixture object for each test, so each has its own temporary folder and
// file names may recur between tests.
class CloudFileInfoTest : public ::testing::Test {
protected:
    // The same call writes LAS and PLY; the file name is all that differs between them. A failed
    // write is recorded, yet the path is still returned.
    std::string write(const std::string& name, const std::vector<WorldPoint>& cloud) {
        const std::string path = (dir_.path() / name).string();
        std::string error;
        EXPECT_TRUE(qnworld::cloud::writeCloud(path, cloud, error)) << error;
        return path;
    }
    // Builds a path and creates nothing.
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    testsupport::TempDir dir_;
};

TEST_F(CloudFileInfoTest, DescribesTheCloudsTheToolWrites) {
    CloudFileInfo las, ply;
    std::string error;
    ASSERT_TRUE(readCloudFileInfo(write("a.las", points()), las, error)) << error;
    EXPECT_EQ(las.kind, CloudKind::eLas);
    EXPECT_EQ(las.version, "1.4");
    EXPECT_EQ(las.pointFormat, 7);
    // 36 bytes of point format 7 plus 8 for the two fields added at the end, scan_line and
    // point_index.
    EXPECT_EQ(las.recordLength, 44u);
    EXPECT_EQ(las.points, 3u);
    EXPECT_EQ(las.timeBase, "GPS week time");
    EXPECT_FALSE(las.hasCrs());
    EXPECT_EQ(names(las),
              "x,y,z,intensity,return, returns,flags, channel, direction, edge,classification,"
              "user data,scan angle,point source id,gps time,red,green,blue,scan_line,point_index");
    EXPECT_EQ(las.runTimeBase, "scan");
    ASSERT_TRUE(las.hasBounds);
    const double low[3] = {612340.001, 5399998.007, 299.999};
    const double high[3] = {612351.25, 5400012.5, 305.432};
    for (int axis = 0; axis < 3; ++axis) {
        // LAS stores coordinates as scaled integers, so the bounds come back with a rounding error
        // and need a tolerance. The PLY properties are doubles, and the same limits are compared
        // exactly further down.
        EXPECT_NEAR(las.min[axis], low[axis], 1e-6) << axis;
        EXPECT_NEAR(las.max[axis], high[axis], 1e-6) << axis;
    }

    ASSERT_TRUE(readCloudFileInfo(write("a.ply", points()), ply, error)) << error;
    EXPECT_EQ(ply.kind, CloudKind::ePly);
    EXPECT_EQ(ply.version, "1.0");
    EXPECT_EQ(ply.encoding, "binary_little_endian");
    EXPECT_EQ(ply.points, 3u);
    EXPECT_EQ(ply.schema.front().type, "double");
    // Only the start of the list is fixed; further properties may follow the time.
    EXPECT_EQ(names(ply).rfind("x,y,z,red,green,blue,line,point,time", 0), 0u) << names(ply);
    ASSERT_TRUE(ply.hasBounds);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(ply.min[axis], low[axis]) << axis;
        EXPECT_EQ(ply.max[axis], high[axis]) << axis;
    }
}

// Without points there is no lowest or highest value, so the reader has to say that bounds are
// absent instead of handing out zeros as if they were coordinates.
TEST_F(CloudFileInfoTest, EmptyCloudsHaveNoBounds) {
    for (const char* name : {"e.las", "e.ply"}) {
        CloudFileInfo info;
        std::string error;
        ASSERT_TRUE(readCloudFileInfo(write(name, {}), info, error)) << error;
        EXPECT_EQ(info.points, 0u) << name;
        EXPECT_FALSE(info.hasBounds) << name;
    }
}

// Every cut of a file the tool wrote fails with one line naming the file,
// never reads past the end, and says "cut short" wherever the header still
// stands to say what is missing.
TEST_F(CloudFileInfoTest, AFileCutShortIsNamedAsSuch) {
    // Starting at 4 bytes keeps the signature, "LASF" or "ply" with its line break, so that the
    // kind of file can still be told. The longest cut lacks just the last byte.
    for (const char* name : {"c.las", "c.ply"}) {
        const std::string whole = readFile(write(name, points()));
        for (std::size_t length = 4; length < whole.size(); ++length) {
            const std::string cut = path(std::string("cut-") + name);
            writeFile(cut, whole.substr(0, length));
            CloudFileInfo info;
            std::string error;
            ASSERT_FALSE(readCloudFileInfo(cut, info, error)) << name << " " << length;
            // rfind with position 0 tests for a prefix: the message must begin with the path of
            // the file.
            EXPECT_EQ(error.rfind(cut + ": ", 0), 0u) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_NE(error.find("cut short"), std::string::npos) << length << ": " << error;
        }
    }
}

TEST_F(CloudFileInfoTest, ReadsTheCrsRecordsOfALasFile) {
    const std::string wkt = "PROJCS[\"ETRS89 / UTM zone 32N\",GEOGCS[\"ETRS89\"]]";
    // Key directory 1.1.0 with three keys: model type projected, the
    // projected CRS and a vertical CRS.
    const std::string keys = le16(1) + le16(1) + le16(0) + le16(3) + le16(1024) + le16(0) +
                             le16(1) + le16(1) + le16(3072) + le16(0) + le16(1) + le16(25832) +
                             le16(4096) + le16(0) + le16(1) + le16(7837);
    // The first record belongs to another user and must be skipped. The WKT is stored with a
    // closing zero byte that must not show up in the result. Ids 2112 and 34735 are those of the
    // WKT and of the GeoTIFF key directory.
    const std::string records = vlr("other", 1, "xx") + vlr("LASF_Projection", 2112, wkt + '\0') +
                                vlr("LASF_Projection", 34735, keys);
    const std::string las = withRecords(readFile(write("k.las", points())), records, 3);
    writeFile(path("k2.las"), las);
    CloudFileInfo info;
    std::string error;
    ASSERT_TRUE(readCloudFileInfo(path("k2.las"), info, error)) << error;
    EXPECT_EQ(info.crsWkt, wkt);
    EXPECT_EQ(info.crsName(), "ETRS89 / UTM zone 32N");
    EXPECT_EQ(info.crsProjectedEpsg, 25832);
    EXPECT_EQ(info.crsVerticalEpsg, 7837);
    // The key directory has no geographic key, and 0 stands for a code that was not given.
    EXPECT_EQ(info.crsGeographicEpsg, 0);
    // The points have moved back by the length of the records, so this also shows that the patched
    // offset is followed.
    EXPECT_EQ(info.points, 3u);
}

// A LAS 1.4 CRS in an extended record after the points is read; one that
// claims more bytes than the file has, or starts past its end, is cut short.
TEST_F(CloudFileInfoTest, ReadsTheCrsOfAnExtendedRecordAndNamesOneCutShort) {
    const std::string wkt = "PROJCS[\"ETRS89 / UTM zone 32N\"]";
    const std::string las = readFile(write("x.las", points()));
    // Appends one extended record behind the points. Its header has 60 bytes, as the payload
    // length takes 8 bytes here instead of 2. Header byte 235 holds the start of the first
    // extended record and byte 243 their number. `start` and `length` go in as given, true or not,
    // while the payload stays the same.
    const auto withExtended = [&](std::uint64_t start, std::uint64_t length) {
        std::string file = las + le16(0) + "LASF_Projection" + '\0' + le16(2112) + le64(length) +
                           std::string(32, '\0') + wkt + '\0';
        file.replace(235, 8, le64(start));
        file.replace(243, 4, le32(1));
        return file;
    };
    // The WKT has 31 characters, 32 with its zero byte. Announcing 33 asks for one byte more than
    // the file has. A start 1000 bytes behind the points lies beyond the end, since the record
    // adds only 60 + 32 = 92 bytes.
    const struct {
        std::uint64_t start, length;
        const char* reason;  // empty: read
    } cases[] = {
        {las.size(), wkt.size() + 1, ""},
        {las.size(), wkt.size() + 2, "extended variable-length record 0 of 33 bytes"},
        {las.size() + 1000, wkt.size() + 1, "cut short: extended variable-length record 0 needs"},
    };
    for (const auto& c : cases) {
        writeFile(path("x2.las"), withExtended(c.start, c.length));
        CloudFileInfo info;
        std::string error;
        const bool read = readCloudFileInfo(path("x2.las"), info, error);
        if (*c.reason == '\0') {
            ASSERT_TRUE(read) << error;
            EXPECT_EQ(info.crsWkt, wkt);
            EXPECT_EQ(info.crsName(), "ETRS89 / UTM zone 32N");
        } else {
            EXPECT_FALSE(read) << c.reason;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

// The records made for a CRS, read back by the info reader: the WKT whole
// for 1.4, the EPSG codes of the projected and vertical parts for 1.2.
TEST_F(CloudFileInfoTest, CrsRecordsReadBackAsTheyWereMade) {
    qnworld::crs::CoordinateSystem crs;
    std::string error;
    ASSERT_TRUE(qnworld::crs::resolveCoordinateSystem("EPSG:25832+7837", crs, error)) << error;
    const std::string las = readFile(write("r.las", points()));
    // The loop runs over the minor versions 1.4 and 1.2. In both rounds the records go into the
    // same LAS 1.4 file, so what differs is the form of the CRS record and not the file around it.
    for (const int minor : {4, 2}) {
        qnworld::cloud::LasCrsRecords records;
        ASSERT_TRUE(qnworld::cloud::makeLasCrsRecords(crs, minor, records, error)) << error;
        EXPECT_EQ(records.count, 1u);
        writeFile(path("r2.las"),
                  withRecords(las, std::string(records.bytes.begin(), records.bytes.end()),
                              records.count));
        CloudFileInfo info;
        ASSERT_TRUE(readCloudFileInfo(path("r2.las"), info, error)) << error;
        if (minor == 4) {
            EXPECT_EQ(info.crsWkt, crs.wkt);
            EXPECT_EQ(info.crsName(), "ETRS89 / UTM zone 32N + DHHN2016 height");
            // The codes are read from GeoTIFF keys and not worked out from the WKT, so they stay 0
            // when just the WKT is present. In the other branch it is the WKT that stays empty.
            EXPECT_EQ(info.crsProjectedEpsg, 0);
        } else {
            EXPECT_EQ(info.crsWkt, "");
            EXPECT_EQ(info.crsProjectedEpsg, 25832);
            EXPECT_EQ(info.crsVerticalEpsg, 7837);
        }
    }
    // LAS 1.2 knows only EPSG codes of projected systems.
    ASSERT_TRUE(qnworld::crs::resolveCoordinateSystem(
        "+proj=utm +zone=32 +ellps=GRS80 +units=m +type=crs", crs, error))
        << error;
    // A system given by its parameters has no EPSG code to put into a key, so 1.2 must refuse it,
    // while 1.4 can still hold it as WKT.
    qnworld::cloud::LasCrsRecords records;
    EXPECT_FALSE(qnworld::cloud::makeLasCrsRecords(crs, 2, records, error));
    EXPECT_NE(error.find("LAS 1.2 holds a CRS only as GeoTIFF keys"), std::string::npos) << error;
    EXPECT_TRUE(qnworld::cloud::makeLasCrsRecords(crs, 4, records, error)) << error;
}

// Bytes changed at random in the headers (fixed seed): every result is a
// description or one line naming the file, never a read out of bounds (the
// sanitizer build watches).
TEST_F(CloudFileInfoTest, DamagedHeadersGiveADescriptionOrOneLine) {
    qnworld::crs::CoordinateSystem crs;
    std::string error;
    ASSERT_TRUE(qnworld::crs::resolveCoordinateSystem("EPSG:25832+7837", crs, error)) << error;
    qnworld::cloud::LasCrsRecords wkt, keys;
    ASSERT_TRUE(qnworld::cloud::makeLasCrsRecords(crs, 4, wkt, error)) << error;
    ASSERT_TRUE(qnworld::cloud::makeLasCrsRecords(crs, 2, keys, error)) << error;
    // Both forms of CRS record go into one file, so that the damage can reach the parser of the
    // WKT as well as that of the keys.
    std::string records(wkt.bytes.begin(), wkt.bytes.end());
    records.append(keys.bytes.begin(), keys.bytes.end());
    const std::string las = withRecords(readFile(write("d.las", points())), records, 2);
    const std::string ply = readFile(write("d.ply", points()));
    const std::string ascii =
        "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int i\nelement vertex 2\n"
        "property float x\nproperty float y\nproperty float z\nend_header\n3 0 1 2\n1 2 3\n4 5 6\n";
    // The standard fixes the sequence of mt19937, and plain remainders are used instead of a
    // distribution, whose results may differ between libraries. A failing round can thus be
    // repeated.
    std::mt19937 random(20261224);
    for (const std::string* original : {&las, &ply, &ascii}) {
        // Limits the changes to the first 1200 bytes, or to the whole file if it is shorter, so
        // that they fall mostly on headers and records.
        const std::size_t span = std::min<std::size_t>(original->size(), 1200);
        for (int round = 0; round < 1500; ++round) {
            std::string damaged = *original;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int c = 0; c < changes; ++c)
                damaged[random() % span] = static_cast<char>(random() % 256);
            // Every third round also shortens the file, to anything from no bytes at all to one
            // less than it had.
            if (round % 3 == 0) damaged.resize(random() % damaged.size());
            const std::string target = path("damaged");
            writeFile(target, damaged);
            CloudFileInfo info;
            // A damaged file may still be readable, for instance when a colour byte was hit, so
            // success is accepted and only the form of an error is checked.
            if (!readCloudFileInfo(target, info, error)) {
                EXPECT_EQ(error.rfind(target + ": ", 0), 0u) << error;
                EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            }
        }
    }
}

TEST_F(CloudFileInfoTest, HeadersThatContradictThemselvesAreRefused) {
    const std::string good = readFile(write("h.las", points()));
    // Overwrites bytes in place and keeps the file's length, so that the patched field is the one
    // thing wrong.
    const auto patched = [&](std::size_t at, const std::string& bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // The version bytes 2 and 0 read as 2.0. 227 bytes is the header size of LAS 1.2, too short
    // for 1.4. One record is inserted but two are announced, so the second would be read out of
    // the points. The legacy count says 2 where the file has 3. The last count is 2^63 - 1, which
    // overflows 64 bits once multiplied by the record length.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"version 2.0", patched(24, le16(2)), "LAS version 2.0 is unknown"},
        {"format 11", patched(104, "\x0B"), "record format 11 is unknown"},
        {"record of 20 bytes", patched(105, le16(20)), "shorter than format 7 needs (36)"},
        {"header of 227 bytes in 1.4", patched(94, le16(227)), "do not fit LAS 1.4"},
        {"record running into the points", withRecords(good, vlr("a", 1, "abc"), 2),
         "variable-length record 3 runs past"},
        {"legacy count not the count", patched(107, le32(2)), "legacy point count 2"},
        {"a count no file holds", patched(247, le64(~std::uint64_t{0} / 2)), "need more than 2^64"},
    };
    for (const auto& c : cases) {
        writeFile(path("bad.las"), c.bytes);
        CloudFileInfo info;
        std::string error;
        EXPECT_FALSE(readCloudFileInfo(path("bad.las"), info, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// Bytes of a field as info describes it: "int32 scaled" 4, "uint8 bits" 1,
// "3 bytes" 3; 0 for a type it does not know.
std::size_t fieldBytes(const std::string& type) {
    // The first word carries the size, either as a type name or as a plain number. What follows,
    // such as "scaled" or "bits", does not change it.
    const std::string first = type.substr(0, type.find(' '));
    if (type.size() > 6 && type.compare(type.size() - 6, 6, " bytes") == 0)
        return std::stoul(first);
    static const std::map<std::string, std::size_t> kSizes = {
        {"int8", 1},   {"uint8", 1},  {"int16", 2},   {"uint16", 2}, {"int32", 4},
        {"uint32", 4}, {"uint64", 8}, {"float32", 4}, {"float64", 8}};
    const auto found = kSizes.find(first);
    // An unknown type adds nothing, so the sum falls short of the record length and the test
    // reports it.
    return found == kSizes.end() ? 0 : found->second;
}

// Every point format's schema adds up to its record, with the optional
// fields that format has and no other.
TEST_F(CloudFileInfoTest, EachLasPointFormatHasTheFieldsOfItsRecord) {
    const std::string good = readFile(write("f.las", points()));
    // The lengths are those of the LAS point formats. Format 3, for example, has 20 bytes of
    // common fields, 8 of time and 6 of colour: 34. The last row gives format 7 a record of 40
    // bytes, 4 more than its own 36, which must appear as extra bytes.
    const struct {
        int format;
        unsigned length;
        const char* optional;  // which of time, colour, nir, wave packets, extra bytes
    } cases[] = {
        {0, 20, ""},
        {1, 28, "gps time"},
        {2, 26, "red"},
        {3, 34, "gps time,red"},
        {4, 57, "gps time,wave packet index"},
        {5, 63, "gps time,red,wave packet index"},
        {6, 30, "gps time"},
        {7, 36, "gps time,red"},
        {8, 38, "gps time,red,nir"},
        {9, 59, "gps time,wave packet index"},
        {10, 67, "gps time,red,nir,wave packet index"},
        {7, 40, "gps time,red,extra bytes"},
    };
    for (const auto& c : cases) {
        std::string las = good;
        las[104] = static_cast<char>(c.format);
        las.replace(105, 2, le16(c.length));
        // The legacy 32-bit count and the 64-bit count must both be cleared, because the reader
        // refuses a file in which they disagree.
        las.replace(107, 4, le32(0));  // no points, so any record length fits the file
        las.replace(247, 8, le64(0));
        writeFile(path("f2.las"), las);
        CloudFileInfo info;
        std::string error;
        ASSERT_TRUE(readCloudFileInfo(path("f2.las"), info, error)) << c.format << ": " << error;
        std::size_t bytes = 0;
        std::string optional;
        for (const auto& f : info.schema) {
            bytes += fieldBytes(f.type);
            // Red stands for all three colours and the packet index for all wave packet fields;
            // the byte sum covers the others. The names are joined in the order of the schema,
            // which the expected texts follow.
            for (const char* name : {"gps time", "red", "nir", "wave packet index", "extra bytes"})
                if (f.name == name) optional += (optional.empty() ? "" : ",") + f.name;
        }
        EXPECT_EQ(bytes, c.length) << "format " << c.format << ": " << names(info);
        EXPECT_EQ(optional, c.optional) << "format " << c.format;
    }
}

// PLY as other programs write it: ASCII with a face list element before the
// vertices and the CRS comment; big-endian floats; vertices with a list.
TEST_F(CloudFileInfoTest, ReadsPlyVariantsOtherProgramsWrite) {
    // The header puts y before x, so a reader that goes by column instead of by name would swap
    // the two axes: the line "1 2 3" means x = 2, y = 1, z = 3. The face line "3 0 1 2" must be
    // skipped first, and the lines end in carriage return and line feed.
    const std::string ascii =
        "ply\r\nformat ascii 1.0\r\ncomment crs LOCAL_CS[\"site\"]\r\nelement face 1\r\n"
        "property list uchar int vertex_indices\r\nelement vertex 3\r\nproperty float y\r\n"
        "property float x\r\nproperty float z\r\nend_header\r\n3 0 1 2\r\n1 2 3\r\n"
        "-4.5 5 6\r\n7 8e1 -9\r\n";
    writeFile(path("a.ply"), ascii);
    CloudFileInfo info;
    std::string error;
    ASSERT_TRUE(readCloudFileInfo(path("a.ply"), info, error)) << error;
    EXPECT_EQ(info.encoding, "ascii");
    EXPECT_EQ(info.points, 3u);
    EXPECT_EQ(info.crsName(), "site");
    ASSERT_TRUE(info.hasBounds);
    EXPECT_EQ(info.min[0], 2);
    EXPECT_EQ(info.max[0], 8e1);
    EXPECT_EQ(info.min[1], -4.5);
    EXPECT_EQ(info.max[1], 7);
    EXPECT_EQ(info.min[2], -9);
    EXPECT_EQ(info.max[2], 6);

    // The last line, "7 8e1 -9" with its two line end bytes, is exactly 10 bytes long, so the cut
    // removes one whole vertex and leaves two.
    writeFile(path("short.ply"), ascii.substr(0, ascii.size() - 10));
    EXPECT_FALSE(readCloudFileInfo(path("short.ply"), info, error));
    EXPECT_NE(error.find("cut short: the header announces 3 vertices, the file ends after 2"),
              std::string::npos)
        << error;

    std::string big =
        "ply\nformat binary_big_endian 1.0\nelement vertex 2\nproperty short x\n"
        "property double y\nproperty uchar z\nend_header\n";
    // Writes the lowest n bytes of v, the highest of them first.
    const auto be = [](std::uint64_t v, int n) {
        std::string s;
        for (int i = n - 1; i >= 0; --i) s += char((v >> (8 * i)) & 255);
        return s;
    };
    // Copies the bits of the double into an integer, so that the shifts in `be` can put them in
    // order.
    const auto beDouble = [&](double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return be(bits, 8);
    };
    // 0xFFFE is -2 as a signed 16-bit value; read as unsigned it would be 65534, and in the wrong
    // byte order -257. A record has 2 + 8 + 1 = 11 bytes, with no padding before the double.
    big += be(0xFFFE, 2) + beDouble(1.25) + "\x07" + be(300, 2) + beDouble(-3.5) + "\x02";
    writeFile(path("b.ply"), big);
    ASSERT_TRUE(readCloudFileInfo(path("b.ply"), info, error)) << error;
    EXPECT_EQ(info.recordLength, 11u);
    EXPECT_EQ(info.min[0], -2);
    EXPECT_EQ(info.max[0], 300);
    EXPECT_EQ(info.min[1], -3.5);
    EXPECT_EQ(info.max[2], 7);

    const std::string listed =
        "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
        "property list uchar int n\nend_header\n";
    // The literal is split after \x01 because the letters e and f are hex digits and would
    // otherwise become part of the escape. The bytes are one float, a list count of 1 and one int.
    writeFile(path("l.ply"), listed + "abcd\x01" + "efgh");
    ASSERT_TRUE(readCloudFileInfo(path("l.ply"), info, error)) << error;
    EXPECT_EQ(info.points, 1u);
    EXPECT_FALSE(info.hasBounds);
    // With a list in it a vertex has no fixed length, which is given as 0.
    EXPECT_EQ(info.recordLength, 0u);
}

// Binary vertices behind a list, or holding one, are not located without
// reading every list: the cloud is described, without bounds.
TEST_F(CloudFileInfoTest, BinaryPlyVerticesBehindAListHaveNoBounds) {
    const std::string start = "ply\nformat binary_little_endian 1.0\n";
    const std::string xyz =
        "element vertex 1\nproperty float x\nproperty float y\nproperty float z\n";
    const std::string faces = "element face 1\nproperty list uchar int i\n";
    // A list of one int: a count byte and 4 bytes of value.
    const std::string one = "\x01" + std::string(4, 'i');
    // Three floats of four bytes 'A' each, about 12.08, an ordinary number. The missing bounds
    // thus come from the list and not from unusable coordinates.
    const std::string vertex(12, 'A');
    // The first file has the faces before the vertices, the second has the list inside the vertex
    // itself.
    for (const std::string& ply :
         {start + faces + xyz + "end_header\n" + one + vertex,
          start + xyz + "property list uchar int n\nend_header\n" + vertex + one}) {
        writeFile(path("v.ply"), ply);
        CloudFileInfo info;
        std::string error;
        ASSERT_TRUE(readCloudFileInfo(path("v.ply"), info, error)) << error;
        EXPECT_EQ(info.points, 1u);
        EXPECT_FALSE(info.hasBounds) << ply;
    }
}

// Element counts no file holds, even where bytes or lines of the elements
// before the vertices would wrap around 2^64, are named as cut short.
TEST_F(CloudFileInfoTest, PlyCountsNoFileHoldsAreCutShort) {
    const std::string xyz =
        "element vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
        "end_header\n";
    // Both files hold data behind the header that a wrapped sum would lead to. In the first, an
    // offset of 0 would find the 12 bytes of a complete vertex, and the file would pass as whole.
    const struct {
        std::string ply;
        const char* reason;
    } cases[] = {
        // 2^62 records of 4 bytes: 2^64 bytes, 0 when wrapped.
        {"ply\nformat binary_little_endian 1.0\nelement face 4611686018427387904\n"
         "property int a\n" +
             xyz + std::string(12, 'A'),
         "cut short: 4611686018427387904 face elements of 4 bytes"},
        // 2^64 - 1 lines before the 1 vertex line: 0 when wrapped.
        {"ply\nformat ascii 1.0\nelement face 18446744073709551615\nproperty int a\n" + xyz + "1\n",
         "cut short: the header announces 1 vertices, the file ends after 0"},
    };
    for (const auto& c : cases) {
        writeFile(path("n.ply"), c.ply);
        CloudFileInfo info;
        std::string error;
        EXPECT_FALSE(readCloudFileInfo(path("n.ply"), info, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Several of these headers are sound and the fault lies in the data behind them: a value beyond
// the range of a double, one value too many, a decimal comma, and a line of 70000 digits without
// an end. 18446744073709551616 is 2^64, one more than a 64-bit count can hold.
TEST_F(CloudFileInfoTest, MalformedPlyHeadersNameTheLine) {
    const struct {
        std::string header;
        const char* reason;
    } cases[] = {
        {"ply\nformat binary 1.0\nend_header\n", "header line 2: expected format"},
        {"ply\nformat ascii 1.0\nproperty float x\nend_header\n", "an element line before"},
        {"ply\nformat ascii 1.0\nelement vertex -1\nend_header\n", "element NAME COUNT"},
        // Numbers out of range: from_chars reads to their end, and fails.
        {"ply\nformat ascii 1.0\nelement vertex 18446744073709551616\nend_header\n",
         "element NAME COUNT"},
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n1e999\n",
         "vertex 0: expected 1 values"},
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty quad x\nend_header\n",
         "property TYPE NAME"},
        {"ply\nformat ascii 1.0\nelement face 0\nend_header\n", "no vertex element"},
        {"ply\nelement vertex 0\nend_header\n", "no format line"},
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n1 2\n",
         "vertex 0: expected 1 values"},
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n1,5\n",
         "vertex 0: expected 1 values"},
        {"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n" +
             std::string(70000, '1'),
         "line 1 of the data is longer than 65536 bytes"},
    };
    for (const auto& c : cases) {
        writeFile(path("m.ply"), c.header);
        CloudFileInfo info;
        std::string error;
        EXPECT_FALSE(readCloudFileInfo(path("m.ply"), info, error)) << c.header;
        // Compares a part of the message, so the text around the reason may change without
        // breaking the test.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.header << ": " << error;
    }
}

}  // namespace
