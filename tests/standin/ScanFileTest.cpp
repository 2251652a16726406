// The .qns reader and writer: round trips (single and multi-part, through
// the reader), rejection of bad files with a message that names the place,
// the writer's temporary-file discipline, and the worked example of
// docs/qns-format.md.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "qnworld/qnstandin/ScanIO.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qnworld::standin::ScanData;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A scan that uses every field: two header items of each kind (one a NaN),
// the encoder model, a registration that is not the identity, way mode, and
// records and measurements that differ from line to line and point to point.
ScanData richScan(std::int32_t lines, std::int32_t pixels, bool withIntensity = true,
                  bool withColour = true) {
    ScanData scan;
    // The values follow the field order: type word, record size, info word, acquisition mode,
    // points per line, line count. With 2 points and all three measurements, a line takes 72 + 2 *
    // (4 + 4 + 3) = 94 bytes in the file, a figure the messages for bad files further down rely
    // on.
    scan.description = {0x01000074u, 72, 0x5A5A, 14, pixels, lines};
    scan.header.SetLong(18, 2);
    scan.header.SetLong(-7, -123456789012345);
    scan.header.SetDouble(11333, 0.125);
    // A NaN is unequal to itself, so this item can only be checked by comparing its bits, as
    // headerDifference does.
    scan.header.SetDouble(22960, std::nan(""));
    scan.modelName = qnworld::standin::kProfilerEncModelName;
    scan.model = {-1.5, 0.01, 0.25};
    for (int i = 0; i < 16; ++i) scan.registration[i] = 0.5 * i - 3.0;
    scan.wayMode = true;
    // Must come after the description is filled in, since the array sizes are computed from it;
    // the loops below only fill what allocate made.
    scan.allocate(withIntensity, withColour);
    for (std::size_t i = 0; i < scan.lineRecords.size(); ++i) {
        // The conversion to a byte wraps: index 36 gives 255 and index 37 gives 262 - 256 = 6. As
        // 7 and 256 share no factor, the pattern repeats only after 256 bytes, so neighbouring
        // 72-byte records differ.
        scan.lineRecords[i] = std::uint8_t(i * 7 + 3);
    }
    for (std::size_t k = 0; k < scan.range.size(); ++k) {
        // Every point gets its own range, rising by 1/8, so a value taken from the wrong line or
        // point shows up as a different number.
        scan.range[k] = 1.0f + float(k) / 8.0f;
        if (withIntensity) scan.intensity[k] = float(k % 5) / 4.0f;
        if (withColour) scan.colour[k] = {std::uint8_t(k), std::uint8_t(k * 3), std::uint8_t(~k)};
    }
    return scan;
}

// Gives an empty string when both headers hold the same items, otherwise the first difference
// found. Equal counts, together with every item of a being found in b, rule out extra items in b,
// so one pass is enough.
std::string headerDifference(const QNSHeader& a, const QNSHeader& b) {
    if (a.Items().size() != b.Items().size()) return "item counts differ";
    for (const auto& [id, item] : a.Items()) {
        const QNSHeaderItem* other = b.Find(id);
        if (!other) return "item " + std::to_string(id) + " missing";
        // The kind is compared first because it decides which of the two values counts. Comparing
        // reals as bytes lets equal NaNs match and tells 0.0 from -0.0.
        if (other->isReal != item.isReal ||
            (item.isReal ? std::memcmp(&other->real, &item.real, sizeof(double)) != 0
                         : other->integer != item.integer)) {
            return "item " + std::to_string(id) + " differs";
        }
    }
    return {};
}

// Differences in the plain fields are all reported. The size checks on colour and parts end this
// function when they fail, since the loops after them index both sides; the calling test carries
// on even then.
void expectSameScan(const ScanData& a, const ScanData& b) {
    const auto& da = a.description;
    const auto& db = b.description;
    EXPECT_EQ(da.typeWord, db.typeWord);
    EXPECT_EQ(da.lineRecordSize, db.lineRecordSize);
    EXPECT_EQ(da.infoWord, db.infoWord);
    EXPECT_EQ(da.acquisitionMode, db.acquisitionMode);
    EXPECT_EQ(da.pixelsPerLine, db.pixelsPerLine);
    EXPECT_EQ(da.lineCount, db.lineCount);
    EXPECT_EQ(a.hasHeader, b.hasHeader);
    EXPECT_EQ(headerDifference(a.header, b.header), "");
    EXPECT_EQ(a.modelName, b.modelName);
    EXPECT_EQ(a.model.startAngle, b.model.startAngle);
    EXPECT_EQ(a.model.angleStep, b.model.angleStep);
    EXPECT_EQ(a.model.wayStep, b.model.wayStep);
    EXPECT_EQ(std::memcmp(a.registration, b.registration, sizeof a.registration), 0);
    EXPECT_EQ(a.wayMode, b.wayMode);
    EXPECT_EQ(a.lineRecords, b.lineRecords);
    EXPECT_EQ(a.range, b.range);
    EXPECT_EQ(a.intensity, b.intensity);
    ASSERT_EQ(a.colour.size(), b.colour.size());
    for (std::size_t k = 0; k < a.colour.size(); ++k) {
        ASSERT_EQ(std::memcmp(&a.colour[k], &b.colour[k], sizeof(QNrgb)), 0) << "colour " << k;
    }
    ASSERT_EQ(a.parts.size(), b.parts.size());
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
        EXPECT_EQ(a.parts[i].fileName, b.parts[i].fileName);
        EXPECT_EQ(a.parts[i].lineCount, b.parts[i].lineCount);
    }
}

Bytes readBytes(const fs::path& path) {
    const std::string bytes = testsupport::readFile(path);
    return Bytes(bytes.begin(), bytes.end());
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Overwrites four bytes in little-endian order, so 65537 becomes 01 00 01 00. Because at() throws
// past the end, an edit can't lengthen the file.
void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = std::uint8_t(value >> (8 * i));
}

void putU64(Bytes& bytes, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.at(at + i) = std::uint8_t(value >> (8 * i));
}

// Reads back what putU64 writes. Each byte is widened to 64 bits before the shift, since an int
// can't be shifted by 32 or more.
std::uint64_t getU64(const Bytes& bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t(bytes.at(at + i)) << (8 * i);
    return value;
}

// One section as it lies in the file: a 4-byte tag, an 8-byte length, then the payload. So payload
// is start + 12, the tag sits at payload - 12 and the length field at payload - 8, which is how
// the edits below reach them.
struct Section {
    std::string tag;
    std::size_t start;    // offset of the section header
    std::size_t payload;  // offset of the payload
    std::size_t length;
};

// The sections of a well-formed file, in order.
std::vector<Section> sectionsOf(const Bytes& bytes) {
    std::vector<Section> sections;
    std::size_t at = 16;  // after the file header
    // Stops when fewer than 12 bytes are left for a section header. The declared length is taken
    // as it stands, so a section whose payload was cut short is still listed with its old length;
    // the case that shortens a part's lines depends on this.
    while (at + 12 <= bytes.size()) {
        const std::size_t length = std::size_t(getU64(bytes, at + 4));
        sections.push_back({std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4), at,
                            at + 12, length});
        at += 12 + length;
    }
    return sections;
}

// Finds the first section with this tag. When there is none the test is marked as failed and 0
// comes back, which isn't a usable payload offset.
std::size_t payloadOf(const Bytes& bytes, const std::string& tag) {
    for (const Section& s : sectionsOf(bytes)) {
        if (s.tag == tag) return s.payload;
    }
    ADD_FAILURE() << "no section " << tag;
    return 0;
}

// Keeps the file-size field in step with an edited file, so the edit reaches
// the section it is aimed at.
void fixFileSize(Bytes& bytes) { putU64(bytes, 8, bytes.size()); }

// Sorted because directory_iterator promises no order, while the tests compare the whole listing
// to notice stray files. Subdirectories appear by name and aren't entered.
std::vector<std::string> listDir(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ScanFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Has to be declared before dir_, which is bound from it: members are initialised in the order
    // of their declaration.
    testsupport::TempDir temp_;
    const fs::path& dir_ = temp_.path();
};

// ---- round trips -------------------------------------------------------------

TEST_F(ScanFileTest, SinglePartRoundTripKeepsEveryField) {
    struct Case {
        const char* what;
        std::int32_t lines, pixels;
        bool intensity, colour, range, header, wayMode;
    };
    // Covers the optional pieces both present and absent, and two empty shapes: no lines, and
    // lines made of their 72 record bytes alone. Colour without intensity shows that each
    // measurement is marked in the file on its own.
    const Case cases[] = {
        {"all measurements", 4, 5, true, true, true, true, true},
        {"range only, no header", 3, 2, false, false, true, false, false},
        {"colour without intensity", 2, 3, false, true, true, true, false},
        {"no measurements at all", 2, 3, false, false, false, true, true},
        {"no lines", 0, 4, true, true, true, true, false},
        {"lines without points", 3, 0, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanData scan = richScan(c.lines, c.pixels, c.intensity, c.colour);
        if (!c.range) scan.range.clear();
        scan.hasHeader = c.header;
        scan.wayMode = c.wayMode;
        std::string error;
        ASSERT_TRUE(qnworld::standin::writeScan(path("scan.qns"), scan, error)) << error;
        ScanData back;
        ASSERT_TRUE(qnworld::standin::readScan(path("scan.qns"), back, error)) << error;
        expectSameScan(scan, back);
        // Each write replaces the scan of the case before, so exactly one name is expected on
        // every round.
        EXPECT_EQ(listDir(dir_), std::vector<std::string>{"scan.qns"}) << "temporary file left";
    }
}

TEST_F(ScanFileTest, MultiPartRoundTripThroughTheReader) {
    ScanData scan = richScan(6, 3);
    scan.parts = {{"scan.qns.p0", 2}, {"scan.qns.p1", 3}, {"scan.qns.p2", 1}};
    std::string error;
    ASSERT_TRUE(qnworld::standin::writeScan(path("scan.qns"), scan, error)) << error;
    EXPECT_EQ(listDir(dir_),
              (std::vector<std::string>{"scan.qns", "scan.qns.p0", "scan.qns.p1", "scan.qns.p2"}));
    // The first file holds no lines of its own.
    EXPECT_LT(fs::file_size(dir_ / "scan.qns"), scan.lineRecords.size());

    ScanData back;
    ASSERT_TRUE(qnworld::standin::readScan(path("scan.qns"), back, error)) << error;
    expectSameScan(scan, back);

    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(path("scan.qns"), error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_EQ(reader->Lines(), 6);
    ASSERT_EQ(reader->scanParts.parts.size(), 3u);
    EXPECT_EQ(reader->scanParts.first, 0);
    EXPECT_EQ(reader->scanParts.end, 3);
    const std::int32_t firstLines[] = {0, 2, 5};
    for (std::size_t i = 0; i < 3; ++i) {
        const QNScanPart& part = reader->scanParts.parts[i];
        EXPECT_EQ(std::string(part.fileName.c_str()), path(scan.parts[i].fileName));
        EXPECT_EQ(part.firstLine, firstLines[i]);
        EXPECT_EQ(part.lineCount, scan.parts[i].lineCount);
    }
    std::int32_t line = reader->SkipTo(0, false);
    for (std::int32_t expected = 0; expected < 6; ++expected, line = reader->advanceLines(1)) {
        ASSERT_EQ(line, expected);
        const QNLineAccess* access = reader->lineAccess;
        ASSERT_NE(access->lineRecord, nullptr);
        EXPECT_EQ(std::memcmp(access->lineRecord, scan.recordOf(line), 72), 0) << "line " << line;
        ASSERT_NE(access->range, nullptr);
        for (std::int32_t j = 0; j < 3; ++j) {
            EXPECT_EQ(access->range[j], scan.range[std::size_t(line * 3 + j)]);
        }
    }
    EXPECT_EQ(line, -1);
}

TEST_F(ScanFileTest, WriterReplacesAnExistingScan) {
    std::string error;
    ASSERT_TRUE(qnworld::standin::writeScan(path("scan.qns"), richScan(5, 4), error)) << error;
    // Shorter than the first scan and without intensity and colour, so bytes left over from the
    // longer file would make the read fail or the comparison differ.
    const ScanData smaller = richScan(1, 1, false, false);
    ASSERT_TRUE(qnworld::standin::writeScan(path("scan.qns"), smaller, error)) << error;
    ScanData back;
    ASSERT_TRUE(qnworld::standin::readScan(path("scan.qns"), back, error)) << error;
    expectSameScan(smaller, back);
}

TEST_F(ScanFileTest, UnicodePathsRoundTrip) {
    const std::string folder = path("Messfahrt \xC3\xBC\xE2\x82\xAC");  // "ü€"
    fs::create_directory(fs::u8path(folder));
    ScanData scan = richScan(2, 2);
    scan.parts = {{"Teil \xC3\xA4.qns", 1}, {"\xE6\x89\xAB\xE6\x8F\x8F.qns", 1}};
    std::string error;
    ASSERT_TRUE(qnworld::standin::writeScan(folder + "/scan.qns", scan, error)) << error;
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(folder + "/scan.qns", error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Lines(), 2);
    EXPECT_EQ(std::string(reader->scanParts.parts[1].fileName.c_str()),
              folder + "/\xE6\x89\xAB\xE6\x8F\x8F.qns");
}

// ---- the writer refuses what the reader would reject, and leaves nothing ------

TEST_F(ScanFileTest, WriterRejectsInconsistentScansAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(ScanData&)> spoil;
        const char* message;
    };
    // The scan to be spoiled has 3 lines of 2 points: 3 * 72 = 216 record bytes and 6 values in
    // each array. In the first case the record bytes no longer match the new size either, yet the
    // size message is expected, so the cap has to be tested before the byte count.
    const Case cases[] = {
        {"record size above the cap", [](ScanData& s) { s.description.lineRecordSize = 65537; },
         "lineRecordSize: expected 1..65536"},
        {"empty records",
         [](ScanData& s) {
             // With the records cleared, 3 * 0 = 0 bytes is consistent, so nothing but the lower
             // bound of 1 can refuse this scan.
             s.description.lineRecordSize = 0;
             s.lineRecords.clear();
         },
         "lineRecordSize: expected 1..65536, found 0"},
        {"record bytes short", [](ScanData& s) { s.lineRecords.pop_back(); },
         "line record bytes: expected 216"},
        {"points per line above the cap",
         [](ScanData& s) { s.description.pixelsPerLine = (1 << 20) + 1; }, "points per line"},
        {"range too short", [](ScanData& s) { s.range.pop_back(); },
         "range values: expected 0 or 6"},
        {"colour too long", [](ScanData& s) { s.colour.push_back({}); }, "colour values"},
        {"model name with NUL", [](ScanData& s) { s.modelName = std::string("Prof\0iler", 9); },
         "model name: expected no NUL byte"},
        {"part name with a folder",
         [](ScanData& s) {
             s.parts = {{"sub/a.qns", 3}};
         },
         "part 0 name: expected a plain file name, found a path separator"},
        {"part name ..",
         [](ScanData& s) {
             s.parts = {{"..", 3}};
         },
         "found \"..\""},
        {"part name empty",
         [](ScanData& s) {
             s.parts = {{"", 3}};
         },
         "an empty name"},
        {"part name not UTF-8",
         [](ScanData& s) {
             // C3 opens a two-byte UTF-8 sequence and needs a byte in 80..BF after it, but the
             // bracket is 28.
             s.parts = {{"a\xC3(.qns", 3}};
         },
         "invalid UTF-8"},
        {"part named like the scan",
         [](ScanData& s) {
             s.parts = {{"scan.qns", 3}};
         },
         "a file other than the scan's own"},
        {"part listed twice",
         [](ScanData& s) {
             // The counts add up to the right 3, which leaves the repeated name as the only thing
             // wrong.
             s.parts = {{"a", 1}, {"a", 2}};
         },
         "part 1 name: expected a name not listed before"},
        {"part lines do not add up",
         [](ScanData& s) {
             s.parts = {{"a", 1}, {"b", 1}};
         },
         "sum of part line counts: expected 3 (the line count), found 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanData scan = richScan(3, 2);
        c.spoil(scan);
        std::string error;
        EXPECT_FALSE(qnworld::standin::writeScan(path("scan.qns"), scan, error));
        EXPECT_NE(error.find(path("scan.qns") + ": cannot write: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The folder has to stay empty through all the cases: a refused scan leaves no scan file,
        // no part and no temporary file.
        EXPECT_TRUE(listDir(dir_).empty());
    }
}

TEST_F(ScanFileTest, FailedWriteLeavesNoTemporaryFile) {
    std::string error;
    // A directory where the scan should go: the rename fails.
    fs::create_directory(dir_ / "scan.qns");
    fs::create_directory(dir_ / "scan.qns" / "keep");
    // The scan itself is sound, so it gets past the consistency checks and fails only when the
    // finished temporary file should take its final name. That file then has to be removed again.
    EXPECT_FALSE(qnworld::standin::writeScan(path("scan.qns"), richScan(2, 2), error));
    EXPECT_NE(error.find(path("scan.qns") + ": cannot replace"), std::string::npos) << error;
    EXPECT_EQ(listDir(dir_), std::vector<std::string>{"scan.qns"});

    // A folder that does not exist: nothing can be created.
    EXPECT_FALSE(qnworld::standin::writeScan(path("missing/scan.qns"), richScan(2, 2), error));
    EXPECT_NE(error.find(path("missing/scan.qns") + ": cannot create a temporary file"),
              std::string::npos)
        << error;

    // A multi-part scan whose last part cannot be placed: no file of it is
    // placed, and no temporary file of any part is left.
    ScanData scan = richScan(2, 2);
    scan.parts = {{"a.qns", 1}, {"b.qns", 1}};
    fs::create_directory(dir_ / "b.qns");
    fs::create_directory(dir_ / "b.qns" / "keep");
    EXPECT_FALSE(qnworld::standin::writeScan(path("multi.qns"), scan, error));
    EXPECT_NE(error.find(path("b.qns") + ": cannot replace"), std::string::npos) << error;
    // Here scan.qns is the directory from the first step. Neither a.qns nor multi.qns may appear,
    // although a.qns comes before the blocked part and nothing stands in its own way.
    EXPECT_EQ(listDir(dir_), (std::vector<std::string>{"b.qns", "scan.qns"}));
}

// A host may open and read scans on threads with small stacks: the reader
// keeps nothing large on the stack, neither when it checks the files nor
// when it reads their lines.
TEST_F(ScanFileTest, OpensAndReadsOnAThreadWithA64KiBStack) {
    std::string error;
    // Each line takes 72 + 700 * 11 = 7772 bytes, so the file has about 3.1 million bytes, more
    // than forty times the small stack.
    ASSERT_TRUE(qnworld::standin::writeScan(path("scan.qns"), richScan(400, 700), error)) << error;
    // Carries the path into the thread and the results out. It is filled before the thread starts
    // and checked after the join, so the two threads don't use it at the same time.
    struct Job {
        std::string path;
        bool opened = false;
        std::int32_t linesRead = 0;
        std::string error;
    } job{path("scan.qns"), false, 0, {}};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
#if defined(__SANITIZE_ADDRESS__)
    const std::size_t stack = 256 * 1024;  // instrumented frames are larger
#else
    const std::size_t stack = 64 * 1024;
#endif
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack), 0);
    pthread_t thread;
    // Has no captures, so that it converts to the plain function pointer pthread_create takes;
    // everything it needs comes in through context.
    const auto body = [](void* context) -> void* {
        auto* j = static_cast<Job*>(context);
        std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(j->path, j->error);
        j->opened = reader != nullptr;
        // Ends at the first line that can't be reached, which for this scan should be 400. A null
        // reader skips the loop, leaving linesRead at 0 and the reason in the job's error.
        for (std::int32_t line = 0; reader && reader->SkipTo(line, false) == line; ++line) {
            double x = 0, y = 0, z = 0;
            reader->GetXYZ(reader->Pixel() - 1, x, y, z);
            ++j->linesRead;
        }
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(job.opened) << job.error;
    EXPECT_EQ(job.linesRead, 400);
}

// ---- the reader over a file ------------------------------------------------

// Whether two line accesses hold the same line: record bytes and every
// measurement of every point, compared bit for bit.
bool sameAccess(const QNLineAccess& a, const QNLineAccess& b) {
    // The two readers keep their data in different memory, so the pointers themselves can't be
    // compared, only whether both are null or neither is. The null test comes before memcmp, which
    // must not be given a null pointer.
    const auto same = [](const void* x, const void* y, std::size_t bytes) {
        return (x == nullptr) == (y == nullptr) && (x == nullptr || std::memcmp(x, y, bytes) == 0);
    };
    // A negative count would turn into a huge unsigned size. The counts of a and b are compared
    // before any bytes below, so the one taken from a serves for both.
    const std::size_t pixels = a.pixels < 0 ? 0 : std::size_t(a.pixels);
    return a.line == b.line && a.pixels == b.pixels && a.pixel == b.pixel &&
           a.recordSize == b.recordSize &&
           same(a.lineRecord, b.lineRecord, std::size_t(a.recordSize < 0 ? 0 : a.recordSize)) &&
           same(a.range, b.range, pixels * sizeof(float)) &&
           same(a.intensity, b.intensity, pixels * sizeof(float)) &&
           same(a.colour, b.colour, pixels * sizeof(QNrgb));
}

// What a reader shows of its current position, for comparing two readers.
std::string shown(const QNSLinebyline& reader, const QNSLinebyline& other) {
    // A reader compared with itself gives "same" twice. That makes the expected text for a
    // comparison of two readers, and a failure then prints the line and which of the two accesses
    // differs.
    return "line " + std::to_string(reader.CurrentLine()) + ", current access " +
           (sameAccess(*reader.lineAccess, *other.lineAccess) ? "same" : "differs") +
           ", next access " +
           (sameAccess(*reader.nextLineAccess, *other.nextLineAccess) ? "same" : "differs");
}

// The reader that reads lines from the file on demand shows, after any
// sequence of moves, what a reader over the whole scan in memory shows:
// across the blocks it reads, across part files, past the last line.
TEST_F(ScanFileTest, FileReaderShowsWhatTheScanInMemoryShows) {
    ScanData multi = richScan(9, 5);
    multi.parts = {{"m.p0", 4}, {"m.p1", 0}, {"m.p2", 5}};
    const struct {
        const char* what;
        ScanData scan;
    } cases[] = {
        {"lines over several read blocks", richScan(400, 700)},
        {"three part files, one empty", multi},
        {"records only", richScan(30, 4, false, false)},
        {"one line", richScan(1, 3)},
        {"no lines", richScan(0, 3)},
        {"lines without points", richScan(3, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(qnworld::standin::writeScan(path("scan.qns"), c.scan, error)) << error;
        std::unique_ptr<QNSLinebyline> file = qnworld::standin::openScan(path("scan.qns"), error);
        ASSERT_NE(file, nullptr) << error;
        ScanData whole;
        ASSERT_TRUE(qnworld::standin::readScan(path("scan.qns"), whole, error)) << error;
        // The reference is built the other way, by reading the whole scan with readScan and
        // handing it to makeReader. The scan is moved in and isn't used afterwards.
        std::unique_ptr<QNSLinebyline> memory = qnworld::standin::makeReader(
            std::move(whole), testsupport::wide(path("scan.qns")), error);
        ASSERT_NE(memory, nullptr) << error;
        ASSERT_EQ(file->Lines(), c.scan.description.lineCount);
        ASSERT_EQ(file->scanParts.parts.size(), memory->scanParts.parts.size());

        // The fixed seed repeats the same moves on each run with the same library, so a reported
        // move number can be tracked down.
        std::mt19937 random(7);
        const std::int32_t lines = file->Lines();
        std::uniform_int_distribution<std::int32_t> anyLine(-2, lines + 1);
        for (int move = 0; move < 300; ++move) {
            // Both readers step forward while move is below the line count, and random kinds start
            // after that; with 9 lines these are moves 0 to 8, then 9 onwards.
            const int kind = move < lines ? 0 : static_cast<int>(random() % 4);
            std::int32_t a = 0, b = 0;
            switch (kind) {
                case 0:  // every line in order first
                    a = file->advanceLines(1);
                    b = memory->advanceLines(1);
                    break;
                case 1: {
                    const std::int32_t target = anyLine(random);
                    a = file->SkipTo(target, false);
                    b = memory->SkipTo(target, false);
                    break;
                }
                case 2: {
                    // Shifts the range to lie around zero, so relative moves go back as well as
                    // forward: with 9 lines they run from -6 to 6.
                    const std::int32_t step = anyLine(random) - lines / 2;
                    a = file->SkipTo(step, true);
                    b = memory->SkipTo(step, true);
                    break;
                }
                default:
                    a = file->advanceLines(1);
                    b = memory->advanceLines(1);
            }
            ASSERT_EQ(a, b) << "move " << move;
            ASSERT_EQ(shown(*file, *memory), shown(*memory, *memory)) << "move " << move;
        }
    }
}

// A file cut short after the reader checked it: a line that is gone cannot
// be reached, and the reader stays where it was, showing what it showed.
TEST_F(ScanFileTest, FileCutShortAfterOpeningStopsTheReaderWhereItWas) {
    std::string error;
    ASSERT_TRUE(qnworld::standin::writeScan(path("scan.qns"), richScan(400, 700), error)) << error;
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(path("scan.qns"), error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_EQ(reader->SkipTo(10, false), 10);
    const QNLineAccess& access = *reader->lineAccess;
    const std::uint8_t* record = access.lineRecord;
    // Copied now, because the pointers lead into memory that the reader may use again; the copies
    // are what the state after the failed move is compared with.
    const std::vector<std::uint8_t> bytes(record, record + access.recordSize);
    const std::vector<float> range(access.range, access.range + access.pixels);
    fs::resize_file(dir_ / "scan.qns", fs::file_size(dir_ / "scan.qns") / 2);
    EXPECT_EQ(reader->SkipTo(390, false), -1);
    EXPECT_EQ(reader->CurrentLine(), 10);
    ASSERT_EQ(access.lineRecord, record);
    EXPECT_EQ(std::vector<std::uint8_t>(record, record + access.recordSize), bytes);
    EXPECT_EQ(std::vector<float>(access.range, access.range + access.pixels), range);
    EXPECT_EQ(reader->SkipTo(11, false), 11);  // a line still in the file
}

// A part file cut short or grown after the check is noticed when the reader
// next opens it, before any of its lines is shown; the lines of the other
// parts stay readable.
TEST_F(ScanFileTest, PartFileChangedAfterOpeningIsNotRead) {
    ScanData scan = richScan(9, 5);
    scan.parts = {{"m.p0", 4}, {"m.p1", 5}};
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
    } cases[] = {
        {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 1); }},
        {"grown", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(qnworld::standin::writeScan(path("m.qns"), scan, error)) << error;
        std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(path("m.qns"), error);
        ASSERT_NE(reader, nullptr) << error;
        ASSERT_EQ(reader->SkipTo(0, false), 0);
        c.change(dir_ / "m.p1");
        EXPECT_EQ(reader->SkipTo(2, false), 2);
        // Line 3 is m.p0's last: the reader shows the line after it too.
        EXPECT_EQ(reader->SkipTo(3, false), -1);
        EXPECT_EQ(reader->advanceLines(4), -1);
        EXPECT_EQ(reader->CurrentLine(), 2);
    }
}

// Each file is read through the descriptor its check opened: a part
// renamed over by another of the same size is not read, every reader over
// one opening sees the first files, and only a change in place (size or
// modification time) tells unchangedSinceOpened.
TEST_F(ScanFileTest, FilesAreReadThroughTheirFirstOpening) {
    ScanData scan = richScan(9, 5);
    scan.parts = {{"m.p0", 4}, {"m.p1", 5}};
    ScanData other = scan;
    // Has the same sizes as the first scan but ranges 100 higher, so the values alone tell which
    // file was read.
    for (float& r : other.range) r += 100.0f;
    const fs::path otherDir = dir_ / "other";
    fs::create_directories(otherDir);
    std::string error;
    ASSERT_TRUE(qnworld::standin::writeScan((otherDir / "m.qns").string(), other, error)) << error;
    const struct {
        const char* what;
        bool inPlace;
    } cases[] = {{"renamed over", false}, {"overwritten in place", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(qnworld::standin::writeScan(path("m.qns"), scan, error)) << error;
        // Sets the time an hour back before the files are opened, so that the overwrite is bound
        // to give a different modification time even where time stamps are coarse.
        fs::last_write_time(dir_ / "m.p1",
                            fs::last_write_time(dir_ / "m.p1") - std::chrono::hours(1));
        const auto opened = qnworld::standin::openScanFiles(path("m.qns"), error);
        ASSERT_NE(opened, nullptr) << error;
        if (c.inPlace) {
            const Bytes bytes = readBytes(otherDir / "m.p1");
            // Opening for both reading and writing doesn't truncate, so this stays the same file
            // with the same size, and the modification time is what gives the change away. The
            // stream is closed at the end of this block, before the check.
            std::fstream file(dir_ / "m.p1", std::ios::in | std::ios::out | std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            ASSERT_TRUE(file.good());
        } else {
            // Copied into the same folder first, since a rename can't cross file systems. The
            // rename gives the name to the new file, while the old one lives on for as long as a
            // descriptor holds it open.
            fs::copy_file(otherDir / "m.p1", dir_ / "new.p1");
            fs::rename(dir_ / "new.p1", dir_ / "m.p1");
        }
        error.clear();
        EXPECT_EQ(qnworld::standin::unchangedSinceOpened(*opened, error), !c.inPlace);
        EXPECT_EQ(error, c.inPlace
                             ? path("m.p1") + ": cannot read: the file changed while it was read"
                             : "");
        if (c.inPlace) continue;
        // Two readers in turn are made from one opening, so the first mustn't use up or close the
        // files that the second needs.
        for (int reader = 0; reader < 2; ++reader) {
            std::unique_ptr<QNSLinebyline> lines = qnworld::standin::readerOf(opened, error);
            ASSERT_NE(lines, nullptr) << error;
            ASSERT_EQ(lines->SkipTo(8, false), 8);
            for (std::int32_t j = 0; j < 5; ++j) {
                EXPECT_EQ(lines->lineAccess->range[j], scan.range[std::size_t(8 * 5 + j)]);
            }
        }
    }
}

// ---- bad files ---------------------------------------------------------------

class BadScanFileTest : public ScanFileTest {
protected:
    // Writes one scan in a single file and one in two parts, and keeps their bytes so that tests
    // can spoil a file on disk and put it back. A failed ASSERT in here keeps the test body from
    // running.
    void SetUp() override {
        ScanFileTest::SetUp();
        std::string error;
        ScanData multi = richScan(3, 2);
        multi.parts = {{"m.p0", 1}, {"m.p1", 2}};
        ASSERT_TRUE(qnworld::standin::writeScan(path("s.qns"), richScan(3, 2), error)) << error;
        ASSERT_TRUE(qnworld::standin::writeScan(path("m.qns"), multi, error)) << error;
        single_ = readBytes(dir_ / "s.qns");
        main_ = readBytes(dir_ / "m.qns");
        part1_ = readBytes(dir_ / "m.p1");
    }

    // Reads `file` and checks that it is rejected with one line that names
    // `named` and contains `message`.
    void expectRejected(const std::string& file, const std::string& named,
                        const std::string& message) {
        ScanData scan;
        std::string error;
        EXPECT_FALSE(qnworld::standin::readScan(path(file), scan, error));
        // rfind with position 0 matches only at the very start, so the message has to open with
        // the path of the file at fault. For a bad part this isn't the file that was opened.
        EXPECT_EQ(error.rfind(path(named) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        std::string openError;
        EXPECT_EQ(qnworld::standin::openScan(path(file), openError), nullptr);
        EXPECT_EQ(openError, error);
    }

    // The unspoiled bytes of s.qns, m.qns and m.p1. Tests edit copies and write these back, so
    // they must stay as SetUp read them.
    Bytes single_, main_, part1_;
};

TEST_F(BadScanFileTest, EditedFilesAreRejectedWithTheirPlace) {
    // kPart1Alone: part 1 opened by itself rather than through m.qns.
    enum Target { kSingle, kMain, kPart1, kPart1Alone };
    struct Case {
        const char* what;
        Target target;
        std::function<void(Bytes&)> spoil;
        std::string message;
    };
    // Turns an offset within a section's payload into one within the file. In DESC the record size
    // is at 4, points per line at 16, line count at 20 and flags at 24. In PART the first part has
    // its line count at 4, name length at 8 and name at 12.
    auto at = [](const Bytes& b, const char* tag, std::size_t offset) {
        return payloadOf(b, tag) + offset;
    };
    // The numbers come from the scan's 3 lines and 2 points. Clearing flag 0x10 takes away two
    // colours of 3 bytes, so a line shrinks from 94 to 88 bytes and the stored 282 no longer fit.
    // Four header items take 4 + 16 * 4 = 68 bytes. The model section holds a 4-byte length, a
    // 27-byte name and three doubles, which leaves 51 bytes after the length.
    const Case cases[] = {
        {"empty file", kSingle, [](Bytes& b) { b.clear(); },
         "offset 0: file header: expected 16 bytes, found 0"},
        {"wrong magic", kSingle, [](Bytes& b) { b[3] = 'X'; },
         "offset 0: magic: expected 51 4E 53 46 (\"QNSF\"), found 51 4E 53 58"},
        {"wrong version", kSingle, [](Bytes& b) { b[4] = 2; },
         "offset 4: version: expected 1, found 2"},
        {"unknown file kind", kSingle, [](Bytes& b) { b[6] = 9; },
         "offset 6: file kind: expected 1 (scan), found 9"},
        {"truncated by one byte", kSingle, [](Bytes& b) { b.pop_back(); },
         "offset 8: file size: expected " + std::to_string(single_.size()) +
             " bytes (as declared), found " + std::to_string(single_.size() - 1)},
        {"sections out of order", kSingle,
         [&](Bytes& b) { std::memcpy(&b[payloadOf(b, "HEAD") - 12], "MODL", 4); },
         "section tag: expected \"HEAD\", found \"MODL\""},
        {"fixed section with the wrong length", kSingle,
         [&](Bytes& b) { putU64(b, payloadOf(b, "REGI") - 8, 120); },
         "section REGI length: expected 128, found 120"},
        {"section longer than the file", kSingle,
         [&](Bytes& b) { putU64(b, payloadOf(b, "LINE") - 8, 1u << 30); },
         "section LINE length: expected at most"},
        {"record size above the cap", kSingle,
         [&](Bytes& b) { putU32(b, at(b, "DESC", 4), 65537); },
         "lineRecordSize: expected 1..65536, found 65537"},
        {"negative record size", kSingle, [&](Bytes& b) { putU32(b, at(b, "DESC", 4), ~0u); },
         "lineRecordSize: expected 1..65536, found -1"},
        // Lines of no bytes would let a few bytes claim billions of lines.
        {"empty records", kSingle, [&](Bytes& b) { putU32(b, at(b, "DESC", 4), 0); },
         "lineRecordSize: expected 1..65536, found 0"},
        {"absurd points per line", kSingle,
         [&](Bytes& b) { putU32(b, at(b, "DESC", 16), 0x7FFFFFFF); },
         "points per line: expected 0..1048576, found 2147483647"},
        {"negative line count", kSingle, [&](Bytes& b) { putU32(b, at(b, "DESC", 20), ~4u); },
         "line count: expected 0..2147483647, found -5"},
        {"one line more than stored", kSingle, [&](Bytes& b) { putU32(b, at(b, "DESC", 20), 4); },
         "section LINE length: expected 4 lines * 94 bytes = 376, found 282"},
        {"absurd line count", kSingle, [&](Bytes& b) { putU32(b, at(b, "DESC", 20), 0x7FFFFFFF); },
         "section LINE length"},
        {"measurement flag set without data", kSingle,
         [&](Bytes& b) { b[at(b, "DESC", 24)] &= std::uint8_t(~0x10); },
         "section LINE length: expected 3 lines * 88 bytes = 264, found 282"},
        {"unknown flag", kSingle, [&](Bytes& b) { b[at(b, "DESC", 24)] |= 0x40; },
         "flags: expected only bits 0x1F, found 0x5F"},
        {"header item count beyond the section", kSingle,
         [&](Bytes& b) { putU32(b, at(b, "HEAD", 0), 0xFFFFFFFF); },
         "section HEAD length: expected 4 + 16 * 4294967295 = 68719476724, found 68"},
        {"unknown header item type", kSingle, [&](Bytes& b) { b[at(b, "HEAD", 8)] = 2; },
         "header item type: expected 0 (integer) or 1 (real), found 2"},
        {"header item given twice", kSingle,
         [&](Bytes& b) { std::memcpy(&b[at(b, "HEAD", 20)], &b[at(b, "HEAD", 4)], 4); },
         "header item id: expected a new id, found a second item -7"},
        {"model name length above the cap", kSingle,
         [&](Bytes& b) { putU32(b, at(b, "MODL", 0), 257); },
         "model name length: expected 0..256, found 257"},
        {"model name longer than its section", kSingle,
         [&](Bytes& b) { putU32(b, at(b, "MODL", 0), 200); },
         "model name: expected 200 bytes, found 51 left in section MODL"},
        {"model name shorter than its section", kSingle,
         [&](Bytes& b) { putU32(b, at(b, "MODL", 0), 26); },
         "end of section MODL: expected no more bytes, found 1 more"},
        {"bytes after the last section", kSingle,
         [](Bytes& b) {
             b.push_back(0);
             fixFileSize(b);
         },
         "end of file: expected no more bytes, found 1 more"},
        {"a part file opened as a scan", kPart1Alone, [](Bytes&) {},
         "offset 6: file kind: expected 1 (scan), found 2 (part)"},
        {"absurd part count", kMain, [&](Bytes& b) { putU32(b, at(b, "PART", 0), 1u << 30); },
         "part count: expected 0..65536, found 1073741824"},
        {"part count beyond the section", kMain, [&](Bytes& b) { putU32(b, at(b, "PART", 0), 3); },
         "part 2 line count: expected 4 bytes, found 0 left in section PART"},
        {"part lines do not add up", kMain, [&](Bytes& b) { putU32(b, at(b, "PART", 4), 2); },
         "sum of part line counts: expected 3 (the line count), found 4"},
        {"part name with a folder", kMain, [&](Bytes& b) { b[at(b, "PART", 12)] = '/'; },
         "part 0 name: expected a plain file name, found a path separator"},
        {"part name length above the cap", kMain,
         [&](Bytes& b) { putU32(b, at(b, "PART", 8), 256); },
         "part name length: expected 1..255, found 256"},
        {"a scan with parts and its own lines", kMain,
         [&](Bytes& b) {
             // Appends the whole LINE section of the single scan: 3 * 94 = 282 bytes of payload
             // and 12 of header, the 294 in the message. The size field has to be corrected
             // afterwards, or the file would be refused for its size first.
             b.insert(b.end(), single_.end() - long(sectionsOf(single_).back().length) - 12,
                      single_.end());
             fixFileSize(b);
         },
         "end of file: expected no more bytes, found 294 more"},
        {"part file of another part", kPart1, [&](Bytes& b) { b[at(b, "PINF", 0)] = 0; },
         "part index: expected 1 (from the scan's first file), found 0"},
        {"part file with other lines", kPart1, [&](Bytes& b) { putU32(b, at(b, "PINF", 12), 1); },
         "line count: expected 2 (from the scan's first file), found 1"},
        {"part file with another record size", kPart1,
         [&](Bytes& b) { putU32(b, at(b, "PINF", 16), 70); },
         "lineRecordSize: expected 72 (from the scan's first file), found 70"},
        {"part file lines cut short", kPart1,
         [&](Bytes& b) {
             // The section still declares 188 bytes after the resize, so taking 5 off gives 183.
             // The section length and file size then agree with the bytes again, and only the
             // product of lines and line size is off.
             b.resize(b.size() - 5);
             putU64(b, payloadOf(b, "LINE") - 8, sectionsOf(b).back().length - 5);
             fixFileSize(b);
         },
         "section LINE length: expected 2 lines * 94 bytes = 188, found 183"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Indexed by Target, so the order must follow the enum. The last two are the same file on
        // disk and differ only in whether it is opened through m.qns or by itself.
        const char* names[] = {"s.qns", "m.qns", "m.p1", "m.p1"};
        const Bytes& original = c.target == kSingle ? single_ : c.target == kMain ? main_ : part1_;
        Bytes bytes = original;
        c.spoil(bytes);
        writeBytes(dir_ / names[c.target], bytes);
        const char* opened = c.target == kSingle       ? "s.qns"
                             : c.target == kPart1Alone ? "m.p1"
                                                       : "m.qns";
        expectRejected(opened, names[c.target], c.message);
        // Restore, so each case spoils exactly one thing.
        writeBytes(dir_ / names[c.target], original);
    }
}

// Cut at the start of every section and inside every payload, with the file
// size field adjusted so the cut reaches the section parsers.
TEST_F(BadScanFileTest, TruncatedAtEverySectionIsRejected) {
    for (const Bytes* file : {&single_, &part1_}) {
        const std::string name = file == &single_ ? "s.qns" : "m.p1";
        for (const Section& s : sectionsOf(*file)) {
            // Three cuts for each section: nothing of its header left, 7 of its 12 header bytes
            // left, and only half the payload left, so that the declared length exceeds what
            // remains.
            for (std::size_t cut : {s.start, s.start + 7, s.payload + s.length / 2}) {
                SCOPED_TRACE(name + " cut at " + std::to_string(cut) + " in " + s.tag);
                Bytes bytes(file->begin(), file->begin() + long(cut));
                fixFileSize(bytes);
                writeBytes(dir_ / name, bytes);
                const std::string tag = "section " + s.tag;
                const std::string message =
                    cut == s.start       ? tag + " header: expected 12 bytes, found 0 left"
                    : cut == s.start + 7 ? tag + " header: expected 12 bytes, found 7 left"
                                         : tag + " length: expected at most";
                expectRejected(name == "s.qns" ? "s.qns" : "m.qns", name, message);
            }
        }
        writeBytes(dir_ / name, *file);
    }
    // Plain truncation, file size field untouched.
    for (std::size_t cut = 0; cut < single_.size(); cut += 13) {
        SCOPED_TRACE("plain cut at " + std::to_string(cut));
        ScanData scan;
        std::string error;
        // A cut below 16 bytes leaves no full file header, and any later cut disagrees with the
        // declared file size. The steps start at 0, so input of no bytes is covered too.
        EXPECT_FALSE(qnworld::standin::parseScan(single_.data(), cut, "cut.qns", scan, error));
        EXPECT_EQ(error.rfind("cut.qns: offset ", 0), 0u) << error;
    }
}

TEST_F(BadScanFileTest, MissingOrIrregularFilesAreRejected) {
    expectRejected("none.qns", "none.qns", "cannot open: No such file or directory");
    fs::create_directory(dir_ / "folder.qns");
    expectRejected("folder.qns", "folder.qns", "cannot open: not a regular file");

    fs::remove(dir_ / "m.p1");
    // The first file is intact, so the message names the missing part and adds which file listed
    // it.
    expectRejected("m.qns", "m.p1",
                   "cannot open (part 1 of " + path("m.qns") + "): No such file or directory");
    fs::create_directory(dir_ / "m.p1");
    expectRejected("m.qns", "m.p1", "not a regular file");
}

// The file is sound but no reader can be made of it: openScan says why and
// names the file.
TEST_F(ScanFileTest, OpenScanReportsWhatTheReaderRefuses) {
    ScanData scan = richScan(2, 2);
    // The writer and readScan accept this name because they don't look it up; only the step that
    // builds the reader needs a model that goes by it.
    scan.modelName = "Nonesuch 1";
    std::string error;
    ASSERT_TRUE(qnworld::standin::writeScan(path("odd.qns"), scan, error)) << error;
    ScanData back;
    EXPECT_TRUE(qnworld::standin::readScan(path("odd.qns"), back, error)) << error;
    EXPECT_EQ(qnworld::standin::openScan(path("odd.qns"), error), nullptr);
    EXPECT_NE(error.find(path("odd.qns")), std::string::npos) << error;
    EXPECT_NE(error.find("Nonesuch 1"), std::string::npos) << error;

    // FC on its own isn't valid UTF-8. The writer takes the path as it is, but the reader's file
    // name is a wide string, which can't be made from it.
    ASSERT_TRUE(qnworld::standin::writeScan(path("M\xFCller.qns"), richScan(1, 1), error)) << error;
    EXPECT_EQ(qnworld::standin::openScan(path("M\xFCller.qns"), error), nullptr);
    EXPECT_EQ(error, path("M\xFCller.qns") + ": the path is not valid UTF-8");
}

TEST(ParseScanTest, FailureLeavesTheTargetUntouched) {
    ScanData target = richScan(2, 2);
    // A complete file header: QNSF, version 1, kind 1 and a size of 16, which is the true size. It
    // passes the header checks, so the failure comes at offset 16, where the first section should
    // begin.
    const Bytes junk = {'Q', 'N', 'S', 'F', 1, 0, 1, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    std::string error;
    EXPECT_FALSE(qnworld::standin::parseScan(junk.data(), junk.size(), "junk", target, error));
    EXPECT_EQ(error,
              "junk: offset 16: section DESC header: expected 12 bytes, found 0 left in the file");
    expectSameScan(target, richScan(2, 2));
}

// ---- the worked example of the format page -----------------------------------

// The hex dump between "<!-- example-begin -->" and "<!-- example-end -->".
Bytes documentedExample() {
    const std::string text =
        testsupport::readFile(std::string(QNWORLD_DOCS_DIR) + "/qns-format.md");
    const std::size_t begin = text.find("<!-- example-begin -->");
    const std::size_t end = text.find("<!-- example-end -->");
    if (begin == std::string::npos || end == std::string::npos) return {};
    std::istringstream lines(text.substr(begin, end - begin));
    Bytes bytes;
    std::string line;
    while (std::getline(lines, line)) {
        // Lines look like "0010: 44 45 53 43 ...  ; comment".
        const std::size_t colon = line.find(": ");
        // Takes only lines with exactly four lower-case hex digits before the colon, which skips
        // the marker and other text. The offsets themselves aren't compared with the number of
        // bytes read so far.
        if (colon != 4 || line.find_first_not_of("0123456789abcdef") != 4) continue;
        // On a line without a comment find gives npos, and npos - colon - 2 is still large enough
        // for substr to run to the end of the line.
        std::istringstream hex(line.substr(colon + 2, line.find(';') - colon - 2));
        std::string byte;
        while (hex >> byte) bytes.push_back(std::uint8_t(std::stoul(byte, nullptr, 16)));
    }
    return bytes;
}

TEST_F(ScanFileTest, DocumentedExampleIsWhatTheWriterWrites) {
    ScanData scan;
    // Type word 16, 8-byte records, and 2 lines of 2 points. The arrays are filled by hand rather
    // than through allocate, so they must match this: 2 * 8 = 16 record bytes and 2 * 2 = 4
    // ranges.
    scan.description = {16, 8, 0, 0, 2, 2};
    scan.header.SetLong(18, 2);
    scan.model = {0.0, 0.5, 0.25};
    scan.lineRecords = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    scan.range = {1.0f, 2.0f, 3.0f, 4.0f};
    std::string error;
    ASSERT_TRUE(qnworld::standin::writeScan(path("tiny.qns"), scan, error)) << error;
    const Bytes documented = documentedExample();
    ASSERT_FALSE(documented.empty()) << "no example found in qns-format.md";
    // The example is tested in both directions: the written file must equal the dump byte for
    // byte, and parsing the dump must give back the scan.
    EXPECT_EQ(documented, readBytes(dir_ / "tiny.qns"));
    ScanData parsed;
    ASSERT_TRUE(
        qnworld::standin::parseScan(documented.data(), documented.size(), "doc", parsed, error))
        << error;
    expectSameScan(scan, parsed);
}

}  // namespace
