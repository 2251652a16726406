/*
 * Tells what a file holds by looking only at its first 16384 bytes. fileKindOf reads that head
 * once and tries its tests in a fixed order: the "QNSF" mark, the cloud signatures, the XML root
 * element and last the rows of numbers, the loosest test. The helpers work on the head alone, so
 * they have to cope with text that breaks off in the middle.
 */
#include "cli/FileKind.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cloud/CloudKind.h"
#include "common/InputFile.h"

namespace qnworld::app {

namespace {

// Enough of a file to see its first rows.
constexpr std::size_t kHeadBytes = 16384;
// tableColumns gathers one line more than this, so that three rows are left when the first line
// holds names.
constexpr int kRowsToSee = 3;
constexpr int kLeastColumns = 4;

// `at` may equal the text's size but not exceed it, as compare then throws std::out_of_range. A
// text too short for the prefix does not match.
bool startsWith(const std::string& text, std::size_t at, const char* prefix) {
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

bool isSensorFile(const std::string& head) {
    std::size_t at = startsWith(head, 0, "\xEF\xBB\xBF") ? 3 : 0;
    const auto skipBlanks = [&] {
        // strchr also finds the zero that ends its list, so without the last test a zero byte
        // would pass as a blank.
        while (at < head.size() && std::strchr(" \t\r\n", head[at]) != nullptr && head[at] != 0)
            ++at;
    };
    skipBlanks();
    if (startsWith(head, at, "<?xml")) {
        const std::size_t end = head.find("?>", at);
        if (end == std::string::npos) return false;
        // At most head.size(), which startsWith still accepts.
        at = end + 2;
    }
    // Comments before the root.
    for (skipBlanks(); startsWith(head, at, "<!--"); skipBlanks()) {
        const std::size_t end = head.find("-->", at);
        if (end == std::string::npos) return false;
        at = end + 3;
    }
    // The character after "<qn" must end the name: "<qn>" and "<qn/>" pass, "<qnx>" does not, nor
    // does a head that stops right after "<qn".
    return startsWith(head, at, "<qn") && at + 3 < head.size() &&
           std::strchr(" \t\r\n>/", head[at + 3]) != nullptr;
}

// The numbers of one row split at commas, semicolons, tabs or blanks; -1
// when a field is not a number.
int numbersInRow(const std::string& row) {
    int count = 0;
    std::size_t at = 0;
    while (at < row.size()) {
        const std::size_t end = row.find_first_of(",; \t\r", at);
        const std::string field = row.substr(at, end == std::string::npos ? end : end - at);
        // Separators in a row leave empty fields, which are skipped: "1, 2" and "1,,2" both count
        // 2.
        if (!field.empty()) {
            char* stop = nullptr;
            std::strtod(field.c_str(), &stop);
            // strtod stops at the first character it cannot use, so "1.5m" is refused though it
            // starts with a number.
            if (stop != field.c_str() + field.size()) return -1;
            ++count;
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return count;
}

// Rows of at least kLeastColumns numbers after at most one line of names;
// the numbers in the first row, or 0.
int tableColumns(const std::string& head) {
    if (head.find('\0') != std::string::npos) return 0;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < head.size() && static_cast<int>(lines.size()) < kRowsToSee + 1) {
        const std::size_t end = head.find('\n', at);
        if (end == std::string::npos) break;  // a line cut by the head's end is not judged
        const std::string line = head.substr(at, end - at);
        if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
        at = end + 1;
    }
    if (lines.empty()) return 0;
    const std::size_t first = numbersInRow(lines[0]) < 0 ? 1 : 0;
    if (lines.size() <= first) return 0;
    int columns = 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const int n = numbersInRow(lines[i]);
        // A line of text after the first gives -1 and fails here too; rows of 7, 7 and 6 numbers
        // fail at the third.
        if (n < kLeastColumns || (columns != 0 && n != columns)) return 0;
        columns = n;
    }
    return columns;
}

}  // namespace

FileKind fileKindOf(const std::string& path, int& columns) {
    columns = 0;
    InputFile file;
    std::string reason;
    if (!file.open(path, reason)) return FileKind::eUnreadable;
    std::string head(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), std::uint64_t{kHeadBytes})),
        '\0');
    if (!file.readAt(0, head.data(), head.size(), reason)) return FileKind::eUnreadable;
    if (startsWith(head, 0, "QNSF")) return FileKind::eScan;
    switch (cloud::cloudKindOf(reinterpret_cast<const std::uint8_t*>(head.data()), head.size())) {
        case cloud::CloudKind::eLas:
            return FileKind::eLas;
        case cloud::CloudKind::ePly:
            return FileKind::ePly;
        case cloud::CloudKind::eNone:
            break;
    }
    if (isSensorFile(head)) return FileKind::eSensorFile;
    columns = tableColumns(head);
    return columns > 0 ? FileKind::eTrajectoryTable : FileKind::eUnknown;
}

}  // namespace qnworld::app
