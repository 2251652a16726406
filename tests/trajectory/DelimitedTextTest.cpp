/*
 * Pins down how delimited text is loaded and split: readTextFile takes a whole file or refuses it
 * with a message, DelimitedLines yields one row of fields per call, and HeaderRow reads the first
 * row and finds columns by name. The tests feed literal text or scratch files through these and
 * compare fields, line numbers and exact error texts. The wide-row test uses one DelimitedLines
 * for the header and then the data, so the order of its reads matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>

#include "support/TestSupport.h"
#include "trajectory/DelimitedText.h"
#include "trajectory/HeaderRow.h"

namespace qnworld::trajectory {
namespace {

using Fields = std::vector<std::string>;

// Every line of `text` that is not blank, as (line number, fields).
std::vector<std::pair<long, Fields>> allLines(const std::string& text, Delimiter delimiter) {
    DelimitedLines lines(text, delimiter);
    std::vector<std::pair<long, Fields>> result;
    Fields fields;
    std::string error;
    while (lines.next(fields, error)) result.emplace_back(lines.lineNumber(), fields);
    // next() returns false at the end of the text and on a fault alike; the error text tells the
    // two apart.
    EXPECT_EQ(error, "") << text;
    return result;
}

TEST(DelimitedLines, SplitsFieldsByEachDelimiter) {
    struct Case {
        const char* line;
        Delimiter delimiter;
        Fields fields;
    };
    // Commas, semicolons and tabs each end a field, so "1,,3," has four fields, two of them empty.
    // Under eSpace a run of spaces and tabs counts as one separator, and blanks at either end add
    // no field. Inside quotes the delimiter is plain text and a doubled quote stands for one.
    const Case cases[] = {
        {"1,2.5,-3", Delimiter::eComma, {"1", "2.5", "-3"}},
        {" 1 , 2 ,3 ", Delimiter::eComma, {"1", "2", "3"}},
        {"1,,3,", Delimiter::eComma, {"1", "", "3", ""}},
        {"1;2,5;3", Delimiter::eSemicolon, {"1", "2,5", "3"}},
        {"1\t\t3", Delimiter::eTab, {"1", "", "3"}},
        {" a b\t\t c  ", Delimiter::eSpace, {"a", "b", "c"}},
        {"\"x, y\",\"say \"\"hi\"\"\", \"\" ", Delimiter::eComma, {"x, y", "say \"hi\"", ""}},
        {"\"a b\" c", Delimiter::eSpace, {"a b", "c"}},
    };
    for (const Case& c : cases) {
        const auto lines = allLines(c.line, c.delimiter);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].second, c.fields) << c.line;
    }
}

TEST(DelimitedLines, CountsLinesPastBlankOnesAndDropsMarkAndCarriageReturns) {
    const auto lines = allLines("\xEF\xBB\xBFtime,x\r\n\r\n  \t \n1,2\r\n3,4", Delimiter::eComma);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (std::pair<long, Fields>{1, {"time", "x"}}));
    EXPECT_EQ(lines[1], (std::pair<long, Fields>{4, {"1", "2"}}));
    EXPECT_EQ(lines[2], (std::pair<long, Fields>{5, {"3", "4"}}));
}

TEST(DelimitedLines, BrokenQuotesStopWithTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1,2\n\"open,3\n4,5", "a quoted field is not closed"},
        {"1,2\n\"a\"b,3", "text after a closing quote"},
    };
    for (const auto& c : cases) {
        DelimitedLines lines(c.text, Delimiter::eComma);
        Fields fields;
        std::string error;
        ASSERT_TRUE(lines.next(fields, error));
        EXPECT_FALSE(lines.next(fields, error)) << c.text;
        EXPECT_EQ(error, c.error);
        // The fault is reported on the line where the quote opens, although more text follows it.
        EXPECT_EQ(lines.lineNumber(), 2);
    }
}

TEST(ReadTextFile, ReadsRegularFilesOnlyAndWithinTheLimit) {
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "t.csv").string();
    testsupport::writeFile(file, "time,x\n1,2\n");
    std::string bytes, error;
    ASSERT_TRUE(readTextFile(file, 100, bytes, error)) << error;
    EXPECT_EQ(bytes, "time,x\n1,2\n");

    // The file is 11 bytes long, 7 for the header and 4 for the row, so a limit of 5 refuses it.
    EXPECT_FALSE(readTextFile(file, 5, bytes, error));
    EXPECT_EQ(error, file + ": cannot read: larger than 5 bytes");
    EXPECT_FALSE(readTextFile(dir.path().string(), 100, bytes, error));
    EXPECT_EQ(error, dir.path().string() + ": cannot read: it is a folder");
    EXPECT_FALSE(readTextFile(file + ".none", 100, bytes, error));
    EXPECT_EQ(error, file + ".none: cannot read: No such file or directory");

    // A FIFO without a writer would block an ordinary open for good.
    const std::string fifo = (dir.path() / "pipe.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The async policy forces a separate thread; a deferred call would make wait_for report
    // deferred instead of ready.
    auto read = std::async(std::launch::async, [&] {
        std::string b, e;
        readTextFile(fifo, 100, b, e);
        return e;
    });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(read.get(), fifo + ": cannot read: not a regular file");
}

// A table saved as UTF-16 gets a hint instead of a header row of names
// full of zero bytes; UTF-8, with its byte order mark or without, is read.
TEST(ReadTextFile, RefusesUtf16WithAHint) {
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "t.csv").string();
    using namespace std::string_literals;
    // The s suffix keeps the full length of each literal; built from a plain char pointer, the
    // string would end at its first zero byte. The one-byte case covers a text too short to hold
    // even one UTF-16 unit.
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"UTF-16 little-endian with its mark", "\xFF\xFEt\0,\0x\0\n\0"s, false},
        {"UTF-16 big-endian with its mark", "\xFE\xFF\0t\0,\0x\0\n"s, false},
        {"UTF-16 little-endian without a mark", "t\0,\0x\0\n\0"s, false},
        {"UTF-16 big-endian without a mark", "\0t\0,\0x\0\n"s, false},
        {"UTF-8 with its mark", "\xEF\xBB\xBFtime,x\n"s, true},
        {"UTF-8 of one byte", "t"s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(file, c.bytes);
        std::string bytes, error;
        EXPECT_EQ(readTextFile(file, 100, bytes, error), c.read);
        EXPECT_EQ(error, c.read ? "" : file + ": the file looks like UTF-16; save it as UTF-8");
    }
}

// A wide row keeps only what is chosen, and still finds, counts and names
// the columns the import needs.
TEST(DelimitedLines, WideRowsKeepTheChosenColumnsAndCountTheRest) {
    // t0 and c1 to c39 fill positions 0 to 39, which puts Time at 40, c41 at 41 and time at 42, 43
    // columns in all.
    std::string header = "t0";
    for (int i = 1; i < 40; ++i) header += ",c" + std::to_string(i);
    header += ",Time,c41,time\n";  // "time" twice, far out
    std::string data;
    // The data row has 60 fields, more than the header, each holding its own position.
    for (int i = 0; i < 60; ++i) data += (i ? "," : "") + std::to_string(i);
    const std::string text = header + data + "\n";
    DelimitedLines lines(text, Delimiter::eComma);
    HeaderRow row;
    std::string error;
    ASSERT_TRUE(row.read(lines, {"time", "nothere"}, {30}, error)) << error;
    EXPECT_EQ(row.size(), 43u);
    // Names match regardless of case, and a repeated name gives every position, so a caller can
    // notice the duplicate.
    EXPECT_EQ(row.columnsNamed("time"), (std::vector<std::size_t>{40, 42}));
    EXPECT_TRUE(row.columnsNamed("nothere").empty());
    EXPECT_EQ(row.name(11), "c11");  // listed
    EXPECT_EQ(row.name(30), "c30");  // chosen by position
    EXPECT_EQ(row.name(40), "Time");
    // The column still counts in size(), but its name was not kept and comes back empty.
    EXPECT_EQ(row.name(20), "");  // neither
    std::vector<std::string> fields;
    // The last argument caps how many fields are stored; fieldCount() still reports the full width
    // of the row.
    ASSERT_TRUE(lines.next(fields, error, 3)) << error;
    EXPECT_EQ(fields, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(lines.fieldCount(), 60u);
}

}  // namespace
}  // namespace qnworld::trajectory
