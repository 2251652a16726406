#include "qnworld/encoder/EncoderExport.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanData.h"
#include "qnworld/qnstandin/ScanSource.h"
#include "qnworld/qnstandin/SourceReader.h"
#include "support/ScanBuilder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qnworld::standin::PartInfo;
using qnworld::standin::ScanData;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

struct LineFields {
    std::int32_t enc3;
    std::int32_t enc2;
    std::uint32_t timeStamp;
};

// A scan of the encoder model with one point per line.
ScanData encoderScan(const std::vector<LineFields>& lines) {
    std::vector<std::int32_t> enc3, enc2;
    std::vector<std::uint32_t> stamps;
    for (const LineFields& line : lines) {
        enc3.push_back(line.enc3);
        enc2.push_back(line.enc2);
        stamps.push_back(line.timeStamp);
    }
    return testsupport::ScanBuilder(static_cast<std::int32_t>(lines.size()), 1)
        .modelName(qnworld::standin::kProfilerEncModelName)
        .field(qnworld::standin::record::kEnc3, std::move(enc3))
        .field(qnworld::standin::record::kEnc2, std::move(enc2))
        .stamps(std::move(stamps))
        .build();
}

// Scan line i holds enc3 = 100 + i, enc2 = -(i + 1), time stamp 1000 * i;
// part k is named "scan0<k+1>.qns".
ScanData partedScan(const std::vector<std::int32_t>& partLines) {
    std::vector<LineFields> lines;
    std::vector<PartInfo> parts;
    for (std::size_t k = 0; k < partLines.size(); ++k) {
        parts.push_back({"scan0" + std::to_string(k + 1) + ".qns", partLines[k]});
        for (std::int32_t j = 0; j < partLines[k]; ++j) {
            const auto i = static_cast<std::int32_t>(lines.size());
            lines.push_back({100 + i, -(i + 1), 1000u * static_cast<std::uint32_t>(i)});
        }
    }
    ScanData scan = encoderScan(lines);
    scan.parts = std::move(parts);
    return scan;
}

// The file text partedScan's lines first .. first + count - 1 must give.
std::string expectedLines(std::int32_t first, std::int32_t count) {
    std::string text;
    for (std::int32_t i = first; i < first + count; ++i) {
        text += std::to_string(i - first + 1) + " " + std::to_string(100 + i) + " " +
                std::to_string(-(i + 1)) + " " + std::to_string(1000 * i) + "\n";
    }
    return text;
}

// Line hook that records every line the reader moves onto.
void recordLine(QNSLinebyline*, void* context, std::int32_t line) {
    static_cast<std::vector<std::int32_t>*>(context)->push_back(line);
}

std::unique_ptr<qnworld::standin::ScanSource> sourceOf(ScanData scan) {
    std::string error;
    std::unique_ptr<qnworld::standin::ScanSource> source =
        qnworld::standin::makeSource(std::move(scan), QNWideString(), error);
    EXPECT_NE(source, nullptr) << error;
    return source;
}

// A reader whose advanceLines gives -1 for any line after `lastLine`, like a
// host reader that cannot deliver the rest of a scan.
class StoppingReader : public qnworld::standin::SourceReader {
public:
    StoppingReader(ScanData scan, std::int32_t lastLine)
        : SourceReader(sourceOf(std::move(scan))), lastLine_(lastLine) {}

    std::int32_t advanceLines(std::int32_t n) override {
        if (static_cast<std::int64_t>(CurrentLine()) + n > lastLine_) return -1;
        return QNSLinebyline::advanceLines(n);
    }

private:
    std::int32_t lastLine_;
};

class EncoderExportTest : public ::testing::Test {
protected:
    // A reader over `scan` whose file (and so the parts' folder) is `name`
    // inside the test folder.
    std::unique_ptr<QNSLinebyline> open(ScanData scan, const std::string& name = "scan01.qns") {
        return testsupport::openReader(std::move(scan), temp_.file(name));
    }

    // Every path below the test folder, relative to it; temporaries included.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            names.insert(fs::relative(entry.path(), dir_).string());
        }
        return names;
    }

    void clear() {
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    }

    testsupport::TempDir temp_;
    const fs::path& dir_ = temp_.path();
};

TEST_F(EncoderExportTest, ThreePartScanWritesTheMissingPartsAndKeepsTheExistingOne) {
    auto reader = open(partedScan({3, 2, 4}));
    ASSERT_NE(reader, nullptr);
    const std::string existing = "not\r\nan encoder file \x01\n";
    writeFile(dir_ / "scan02_enc.enc", existing);

    EXPECT_TRUE(MakeEncFile(reader.get(), "_enc"));

    EXPECT_EQ(files(),
              (std::set<std::string>{"scan01_enc.enc", "scan02_enc.enc", "scan03_enc.enc"}));
    EXPECT_EQ(readFile(dir_ / "scan01_enc.enc"), "1 100 -1 0\n2 101 -2 1000\n3 102 -3 2000\n");
    EXPECT_EQ(readFile(dir_ / "scan02_enc.enc"), existing);
    EXPECT_EQ(readFile(dir_ / "scan03_enc.enc"),
              "1 105 -6 5000\n2 106 -7 6000\n3 107 -8 7000\n4 108 -9 8000\n");
    // advanceLines gave -1 on the last line, so the reader stays there.
    EXPECT_EQ(reader->CurrentLine(), 8);
}

// Line hook that ends the scan's parts after the second once the reader
// reaches line 3.
void endPartsAtLine3(QNSLinebyline* reader, void*, std::int32_t line) {
    if (line == 3) reader->scanParts.end = 2;
}

TEST_F(EncoderExportTest, PartsEndIsReadAgainBeforeEachPart) {
    auto reader = open(partedScan({3, 2, 4}));
    ASSERT_NE(reader, nullptr);
    reader->lineHook = {nullptr, &endPartsAtLine3};

    EXPECT_TRUE(MakeEncFile(reader.get(), ""));

    EXPECT_EQ(files(), (std::set<std::string>{"scan01.enc", "scan02.enc"}));
}

TEST_F(EncoderExportTest, OnlyThePartsFromFirstToEndAreWritten) {
    auto reader = open(partedScan({1, 2, 1, 1}));
    ASSERT_NE(reader, nullptr);
    reader->scanParts.first = 1;
    reader->scanParts.end = 3;

    EXPECT_TRUE(MakeEncFile(reader.get(), ""));

    EXPECT_EQ(files(), (std::set<std::string>{"scan02.enc", "scan03.enc"}));
    EXPECT_EQ(readFile(dir_ / "scan02.enc"), expectedLines(1, 2));
    EXPECT_EQ(readFile(dir_ / "scan03.enc"), expectedLines(3, 1));
}

TEST_F(EncoderExportTest, OtherModelWritesNothing) {
    ScanData scan = partedScan({2, 1});
    scan.modelName = qnworld::standin::kProfilerModelName;
    auto reader = open(std::move(scan));
    ASSERT_NE(reader, nullptr);

    EXPECT_TRUE(MakeEncFile(reader.get(), "_enc"));
    // Called directly it cannot read encoders of this model.
    EXPECT_FALSE(WreiteEnc2File(reader.get(), 0, "_enc"));
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(reader->CurrentLine(), -1);
}

TEST_F(EncoderExportTest, PartWithoutLinesGetsAnEmptyFile) {
    struct Case {
        std::vector<std::int32_t> partLines;
    };
    // The empty part in the middle, last (after a part that ends on the
    // scan's last line) and alone.
    const Case cases[] = {{{2, 0, 2}}, {{2, 0}}, {{0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.partLines));
        clear();
        auto reader = open(partedScan(c.partLines));
        ASSERT_NE(reader, nullptr);

        EXPECT_TRUE(MakeEncFile(reader.get(), ""));

        std::int32_t first = 0;
        for (std::size_t k = 0; k < c.partLines.size(); ++k) {
            const fs::path file = dir_ / ("scan0" + std::to_string(k + 1) + ".enc");
            ASSERT_TRUE(fs::exists(file)) << file;
            EXPECT_EQ(readFile(file), expectedLines(first, c.partLines[k])) << file;
            first += c.partLines[k];
        }
        EXPECT_EQ(files().size(), c.partLines.size());
    }
}

TEST_F(EncoderExportTest, ReaderIsMovedOntoThePartsFirstLine) {
    struct Case {
        std::int32_t startLine;  // -1: a new reader
        int part;
        std::vector<std::int32_t> visited;
    };
    // Parts: lines 0-2, 3-4, 5-8.
    const Case cases[] = {
        {-1, 0, {0, 1, 2, 3}},    // forward from no line
        {1, 1, {3, 4, 5}},        // forward
        {3, 1, {4, 5}},           // already there
        {4, 1, {0, 3, 4, 5}},     // after the first line: back to 0, then forward
        {8, 2, {0, 5, 6, 7, 8}},  // the last part, from the scan's last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.startLine) + ", part " + std::to_string(c.part));
        clear();
        auto reader = open(partedScan({3, 2, 4}));
        ASSERT_NE(reader, nullptr);
        if (c.startLine >= 0) {
            ASSERT_EQ(reader->SkipTo(c.startLine, false), c.startLine);
        }
        std::vector<std::int32_t> visited;
        reader->lineHook = {&visited, &recordLine};

        EXPECT_TRUE(WreiteEnc2File(reader.get(), c.part, "_enc"));

        EXPECT_EQ(visited, c.visited);
        const QNScanPart& part = reader->scanParts.parts[c.part];
        EXPECT_EQ(readFile(dir_ / ("scan0" + std::to_string(c.part + 1) + "_enc.enc")),
                  expectedLines(part.firstLine, part.lineCount));
    }
}

// The file a one-part scan of lines with these fields gives.
std::string formatRowsOutput(const fs::path& dir) {
    const std::vector<LineFields> lines = {
        {0, 0, 5u},
        {-42, 123456, 1234567u},
        {1234567, -1234567, 999999u},
        {2147483647, -2147483647 - 1, 0xFFFFFFFFu},  // lineValue is the stamp as int32: -1
        {999999, 1000000, 0x80000000u},
    };
    auto reader =
        testsupport::openReader(encoderScan(lines), testsupport::wide((dir / "rows.qns").string()));
    if (reader == nullptr || !WreiteEnc2File(reader.get(), 0, "")) return "(not written)";
    return readFile(dir / "rows.enc");
}

// Values six digits hold keep the stream's text (1e+06); the others get
// the digits that give them back.
const char* const kFormatRowsExpected =
    "1 0 0 5\n"
    "2 -42 123456 1234567\n"
    "3 1234567 -1234567 999999\n"
    "4 2147483647 -2147483648 -1\n"
    "5 999999 1e+06 -2147483648\n";

TEST_F(EncoderExportTest, ValuesReadBackExactlyInTheStreamsStyle) {
    EXPECT_EQ(formatRowsOutput(dir_), kFormatRowsExpected);
}

TEST_F(EncoderExportTest, OutputDoesNotFollowTheProcessLocale) {
    std::locale german;
    try {
        german = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // A named global locale is also made the C library's locale.
    const std::locale previous = std::locale::global(german);
    const std::string text = formatRowsOutput(dir_);
    std::locale::global(previous);

    EXPECT_EQ(text, kFormatRowsExpected);
}

TEST_F(EncoderExportTest, OutputNameIsPartNameWithoutQnsThenSuffixThenEnc) {
    struct Case {
        const char* partName;
        const char* suffix;
        const char* expected;
    };
    const Case cases[] = {
        {"scan01.qns", "_enc", "scan01_enc.enc"},     {"scan01.qns", "", "scan01.enc"},
        {"scan01.dat", "_enc", "scan01.dat_enc.enc"}, {"scan01", "", "scan01.enc"},
        {"scan01.qns.qns", "-2", "scan01.qns-2.enc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partName + std::string(" + \"") + c.suffix + "\"");
        clear();
        auto reader = open(encoderScan({{7, 8, 9}}), c.partName);
        ASSERT_NE(reader, nullptr);

        EXPECT_TRUE(WreiteEnc2File(reader.get(), 0, c.suffix));

        EXPECT_EQ(files(), std::set<std::string>{c.expected});
        EXPECT_EQ(readFile(dir_ / c.expected), "1 7 8 9\n");
    }
}

TEST_F(EncoderExportTest, ExistingFileIsKeptAndTheReaderNotMoved) {
    auto reader = open(partedScan({2, 2}));
    ASSERT_NE(reader, nullptr);
    writeFile(dir_ / "scan02.enc", "");
    ASSERT_EQ(reader->SkipTo(1, false), 1);
    std::vector<std::int32_t> visited;
    reader->lineHook = {&visited, &recordLine};

    EXPECT_TRUE(WreiteEnc2File(reader.get(), 1, ""));

    EXPECT_TRUE(visited.empty());
    EXPECT_EQ(reader->CurrentLine(), 1);
    EXPECT_EQ(files(), std::set<std::string>{"scan02.enc"});
    EXPECT_EQ(readFile(dir_ / "scan02.enc"), "");
}

TEST_F(EncoderExportTest, PartIndexOutsideScanPartsDoesNothing) {
    auto reader = open(partedScan({2, 2, 2}));
    ASSERT_NE(reader, nullptr);
    std::vector<std::int32_t> visited;
    reader->lineHook = {&visited, &recordLine};

    for (const int index : {-1, 3, 100}) {
        EXPECT_FALSE(WreiteEnc2File(reader.get(), index, "")) << index;
    }
    // Parts before `first` are outside too, although the array holds them.
    reader->scanParts.first = 1;
    EXPECT_FALSE(WreiteEnc2File(reader.get(), 0, ""));

    EXPECT_TRUE(visited.empty());
    EXPECT_TRUE(files().empty());
}

TEST_F(EncoderExportTest, AdvanceLinesEndingEarly) {
    // Parts: lines 0-2, 3-4, 5-8; advanceLines goes up to `lastLine` only.
    auto makeReader = [this](std::int32_t lastLine) {
        auto reader = std::make_unique<StoppingReader>(partedScan({3, 2, 4}), lastLine);
        const std::int32_t firstLines[] = {0, 3, 5};
        const std::int32_t counts[] = {3, 2, 4};
        reader->scanParts.parts.clear();
        for (int k = 0; k < 3; ++k) {
            QNScanPart part;
            part.fileName = qnsdll::FileName::FromUtf8(
                (dir_ / ("scan0" + std::to_string(k + 1) + ".qns")).string());
            part.firstLine = firstLines[k];
            part.lineCount = counts[k];
            reader->scanParts.parts.push_back(part);
        }
        reader->scanParts.first = 0;
        reader->scanParts.end = 3;
        return reader;
    };

    {
        SCOPED_TRACE("during the part: the file ends with the last line read");
        auto reader = makeReader(6);
        EXPECT_TRUE(MakeEncFile(reader.get(), ""));
        EXPECT_EQ(readFile(dir_ / "scan01.enc"), expectedLines(0, 3));
        EXPECT_EQ(readFile(dir_ / "scan02.enc"), expectedLines(3, 2));
        EXPECT_EQ(readFile(dir_ / "scan03.enc"), "1 105 -6 5000\n2 106 -7 6000\n");
        EXPECT_EQ(reader->CurrentLine(), 6);
    }
    {
        SCOPED_TRACE("before the part: its lines cannot be reached");
        clear();
        auto reader = makeReader(4);
        ASSERT_EQ(reader->SkipTo(8, false), 8);
        // Back to 0 works, forward to 5 does not; lines 0-4 must not be
        // written as the third part's.
        EXPECT_FALSE(WreiteEnc2File(reader.get(), 2, ""));
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(EncoderExportTest, PartBeyondTheReadersLinesGivesFalse) {
    for (const std::int32_t firstLine : {9, 2147483647}) {
        SCOPED_TRACE(firstLine);
        auto reader = open(partedScan({3, 2, 4}));
        ASSERT_NE(reader, nullptr);
        reader->scanParts.parts[2].firstLine = firstLine;

        EXPECT_FALSE(WreiteEnc2File(reader.get(), 2, ""));
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(EncoderExportTest, UncreatableFileGivesFalseAndLeavesNoFile) {
    struct Case {
        const char* what;
        const char* folder;
        bool regularFile;  // else a folder without write permission
    };
    const Case cases[] = {
        {"folder without write permission", "readonly", false},
        {"path below a regular file", "plain", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.regularFile && ::geteuid() == 0) continue;  // root writes anyway
        clear();
        const fs::path folder = dir_ / c.folder;
        if (c.regularFile) {
            writeFile(folder, "x");
        } else {
            fs::create_directory(folder);
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        // The middle part lies in that folder; the other two are written.
        ScanData scan = partedScan({1, 1, 1});
        scan.parts[1].fileName = std::string(c.folder) + "/scan02.qns";
        auto reader = open(std::move(scan));
        ASSERT_NE(reader, nullptr);

        EXPECT_FALSE(WreiteEnc2File(reader.get(), 1, "_enc"));
        EXPECT_EQ(files(), std::set<std::string>{c.folder});

        EXPECT_FALSE(MakeEncFile(reader.get(), "_enc"));
        EXPECT_EQ(files(), (std::set<std::string>{c.folder, "scan01_enc.enc", "scan03_enc.enc"}));
        EXPECT_EQ(readFile(dir_ / "scan03_enc.enc"), expectedLines(2, 1));
    }
}

using EncoderExportDeathTest = EncoderExportTest;

// A file that cannot be written to its end must not stay behind: being
// never overwritten, it would pass for complete in every later run.
TEST_F(EncoderExportDeathTest, WriteFailureLeavesNoFile) {
    ScanData scan = partedScan({3000});
    auto reader = open(std::move(scan));
    ASSERT_NE(reader, nullptr);

    // Runs in the forked child: file size limited to 4 KiB.
    auto writeLimited = [&] {
        std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = WreiteEnc2File(reader.get(), 0, "_enc");
        std::_Exit(!written && files().empty() ? 0 : 1);
    };
    EXPECT_EXIT(writeLimited(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(files().empty());
}

// An existing file the probe cannot read counts as absent, but it is only
// replaced when it could be opened for writing. Runs as an unprivileged user
// (dropped to in the forked child when the tests run as root), since root
// reads and writes whatever the permissions say.
TEST_F(EncoderExportDeathTest, UnreadableExistingFileIsReplacedOnlyWhenWritable) {
    struct Case {
        const char* what;
        fs::perms perms;
        bool written;
    };
    const Case cases[] = {
        {"write-only: replaced",
         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, true},
        {"neither readable nor writable: kept", fs::perms::none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        fs::permissions(dir_, fs::perms::all);
        const fs::path target = dir_ / "scan01.enc";
        writeFile(target, "kept\n");
        fs::permissions(target, c.perms);
        auto reader = open(partedScan({2}));
        ASSERT_NE(reader, nullptr);

        auto writeUnprivileged = [&] {
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::_Exit(2);
            }
            std::_Exit(WreiteEnc2File(reader.get(), 0, "") == c.written ? 0 : 1);
        };
        EXPECT_EXIT(writeUnprivileged(), ::testing::ExitedWithCode(0), "");

        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(readFile(target), c.written ? expectedLines(0, 2) : "kept\n");
        EXPECT_EQ(files(), std::set<std::string>{"scan01.enc"});
    }
}

}  // namespace
