// A PLY header, and the vertices behind it for the cloud's bounds, read in
// pieces of bounded size and never beyond the file's end.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "cloud/CloudFileInfo.h"
#include "common/InputFile.h"

namespace qnworld::cloud {

namespace {

// The header is looked for in this many bytes at most, so a file without an end_header line costs
// one bounded read instead of a load of the whole file.
constexpr std::size_t kLongestHeader = 1 << 20;
constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kLongestLine = 1 << 16;  // an ASCII element instance

struct Property {
    std::string name;
    std::size_t size = 0;       // bytes of the value, or of a list's items
    std::size_t countSize = 0;  // list: bytes of the item count; 0 for a scalar
    bool isFloat = false, isSigned = false;
    std::string type;
};

struct Element {
    std::string name;
    std::uint64_t count = 0;
    std::vector<Property> properties;
    bool fixedSize() const {
        return std::none_of(properties.begin(), properties.end(),
                            [](const Property& p) { return p.countSize != 0; });
    }
    // Valid as a record's length only when fixedSize() holds: a list would add the width of a
    // single item and nothing for its count. Example: three floats and three uchars give 3 * 4 + 3
    // * 1 = 15.
    std::size_t recordSize() const {
        std::size_t n = 0;
        for (const Property& p : properties) n += p.size;
        return n;
    }
};

bool scalarType(const std::string& name, Property& p) {
    static const struct {
        const char* names[2];
        std::size_t size;
        bool isFloat, isSigned;
    } kTypes[] = {{{"char", "int8"}, 1, false, true},    {{"uchar", "uint8"}, 1, false, false},
                  {{"short", "int16"}, 2, false, true},  {{"ushort", "uint16"}, 2, false, false},
                  {{"int", "int32"}, 4, false, true},    {{"uint", "uint32"}, 4, false, false},
                  {{"float", "float32"}, 4, true, true}, {{"double", "float64"}, 8, true, true}};
    for (const auto& t : kTypes) {
        if (name == t.names[0] || name == t.names[1]) {
            p.size = t.size;
            p.isFloat = t.isFloat;
            p.isSigned = t.isSigned;
            return true;
        }
    }
    return false;
}

// a + b, or the largest count where that overflows: no file holds so many.
std::uint64_t saturatedSum(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    return a > kMost - b ? kMost : a + b;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

double binaryValue(const std::uint8_t* at, const Property& p, bool bigEndian) {
    std::uint8_t b[8];
    // Puts the bytes in little-endian order first, then builds the number with shifts, so the
    // result does not depend on the host's byte order. The big-endian bytes 3F 80 00 00 become 00
    // 00 80 3F in b, bits is 0x3F800000, and as a float that is 1.0.
    for (std::size_t i = 0; i < p.size; ++i) b[i] = at[bigEndian ? p.size - 1 - i : i];
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < p.size; ++i) bits |= std::uint64_t{b[i]} << (8 * i);
    if (p.isFloat) {
        if (p.size == 4) {
            float f;
            const std::uint32_t narrow = static_cast<std::uint32_t>(bits);
            std::memcpy(&f, &narrow, 4);
            return f;
        }
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // Sign extension by subtraction: when the top bit of the value is set, 2 to the power of its
    // width is taken off. The int16 bytes FE FF give bits 65534, and 65534 - 65536 = -2. The size
    // test keeps the shift below 64 bits.
    if (p.isSigned && p.size < 8 && (bits >> (8 * p.size - 1)) & 1) {
        return static_cast<double>(static_cast<std::int64_t>(bits) -
                                   (std::int64_t{1} << (8 * p.size)));
    }
    return static_cast<double>(bits);
}

// Holds the state of one reading. readHeader() has to succeed before readVertices(): it opens the
// file, sets dataStart_ and fills elements_ and the encoding, on which the choice between the
// binary and the ASCII reader rests. Both readers hand coordinates to add(), which widens the
// bounds in info_. The object keeps references to path, info and error, so these must outlive it.
class PlyFile {
public:
    PlyFile(const std::string& path, CloudFileInfo& info, std::string& error)
        : path_(path), info_(info), error_(error) {}

    bool fail(const std::string& what) {
        error_ = path_ + ": " + what;
        return false;
    }

    bool readHeader() {
        std::string reason;
        if (!file_.open(path_, reason)) return fail("cannot open: " + reason);
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(file_.size(), kLongestHeader));
        std::string text(n, '\0');
        if (!file_.readAt(0, text.data(), n, reason)) return fail("cannot read: " + reason);
        std::size_t end = std::string::npos;
        // Either line ending is accepted. Both markers are searched and the earlier match wins,
        // since binary data behind the header could hold the other by chance. The leading newline
        // ties the marker to the start of a line, and its length, with the newline at the end,
        // puts dataStart_ on the first data byte.
        for (const char* marker : {"\nend_header\n", "\nend_header\r\n"}) {
            const std::size_t at = text.find(marker);
            if (at != std::string::npos && at < end) {
                end = at;
                dataStart_ = at + std::strlen(marker);
            }
        }
        // Fewer bytes than the limit means the whole file was read, so the header is really
        // incomplete; at the limit the line may still follow further on.
        if (end == std::string::npos)
            return fail(n < kLongestHeader ? "cut short: the header has no end_header line"
                                           : "no end_header line in the first " +
                                                 std::to_string(kLongestHeader) + " bytes");
        // Everything from the marker on goes, data bytes included, so the loop sees header lines
        // alone. The last of them has no newline left; start then becomes text.size() + 1, which
        // ends the loop.
        text.resize(end);
        std::size_t lineNumber = 0, start = 0;
        while (start <= text.size()) {
            std::size_t stop = text.find('\n', start);
            if (stop == std::string::npos) stop = text.size();
            std::string line = text.substr(start, stop - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            start = stop + 1;
            ++lineNumber;
            if (lineNumber > 1 && !headerLine(line, lineNumber)) return false;
        }
        // Without this check readVertices() would take data of no stated encoding for
        // little-endian binary.
        if (info_.encoding.empty()) return fail("the header has no format line");
        return true;
    }

    bool headerLine(const std::string& line, std::size_t number) {
        const std::vector<std::string> w = words(line);
        const auto bad = [&](const std::string& expected) {
            return fail("header line " + std::to_string(number) + ": expected " + expected +
                        ", found \"" + line + "\"");
        };
        if (w.empty()) return true;
        if (w[0] == "comment") {
            static const std::string kCrs = "comment crs ";
            // Takes the rest of the line as it stands, not from the words, so blanks inside the
            // text survive. The prefix must match exactly, with single spaces; of several such
            // comments the last wins.
            if (line.rfind(kCrs, 0) == 0) info_.crsWkt = line.substr(kCrs.size());
            return true;
        }
        if (w[0] == "obj_info") return true;
        if (w[0] == "format") {
            if (w.size() != 3 ||
                (w[1] != "ascii" && w[1] != "binary_little_endian" && w[1] != "binary_big_endian"))
                return bad("format ascii|binary_little_endian|binary_big_endian VERSION");
            info_.encoding = w[1];
            info_.version = w[2];
            return true;
        }
        if (w[0] == "element") {
            Element e;
            const char* last = w.size() == 3 ? w[2].data() + w[2].size() : nullptr;
            // A count beyond 64 bits leaves the end pointer at the end too:
            // only the error code tells it from a count.
            if (!last) return bad("element NAME COUNT");
            const auto count = std::from_chars(w[2].data(), last, e.count);
            if (count.ec != std::errc() || count.ptr != last) return bad("element NAME COUNT");
            e.name = w[1];
            elements_.push_back(e);
            return true;
        }
        if (w[0] == "property") {
            if (elements_.empty()) return bad("an element line before its properties");
            Property p;
            if (w.size() == 5 && w[1] == "list") {
                Property count;
                if (!scalarType(w[2], count) || count.isFloat || !scalarType(w[3], p))
                    return bad("property list COUNT_TYPE ITEM_TYPE NAME");
                p.countSize = count.size;
                p.type = w[3] + " list";
                p.name = w[4];
            } else if (w.size() == 3 && scalarType(w[1], p)) {
                p.type = w[1];
                p.name = w[2];
            } else {
                return bad("property TYPE NAME");
            }
            // The order of the property lines is the layout of a record: byte offsets, ASCII
            // columns and axes_ all index by it.
            elements_.back().properties.push_back(p);
            return true;
        }
        return bad("comment, format, element or property");
    }

    // Schema, count and bounds of the vertex element.
    bool readVertices() {
        const auto vertex = std::find_if(elements_.begin(), elements_.end(),
                                         [](const Element& e) { return e.name == "vertex"; });
        if (vertex == elements_.end()) return fail("no vertex element in the header");
        info_.points = vertex->count;
        for (const Property& p : vertex->properties) info_.schema.push_back({p.name, p.type});
        // Finds the scalar properties named x, y and z. A list of such a name does not count, and
        // of duplicates the last one wins. An axis not found stays at kNoProperty, and then no
        // bounds are computed.
        for (int axis = 0; axis < 3; ++axis) {
            const std::string name(1, "xyz"[axis]);
            for (std::size_t i = 0; i < vertex->properties.size(); ++i) {
                if (vertex->properties[i].name == name && vertex->properties[i].countSize == 0)
                    axes_[axis] = i;
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            info_.min[axis] = std::numeric_limits<double>::infinity();
            info_.max[axis] = -std::numeric_limits<double>::infinity();
        }
        return info_.encoding == "ascii" ? readAsciiVertices(vertex) : readBinaryVertices(vertex);
    }

private:
    // Bounds exist once a vertex is in them, and only then.
    void add(const double (&value)[3]) {
        info_.hasBounds = true;
        for (int axis = 0; axis < 3; ++axis) {
            info_.min[axis] = std::min(info_.min[axis], value[axis]);
            info_.max[axis] = std::max(info_.max[axis], value[axis]);
        }
    }

    bool readBinaryVertices(std::vector<Element>::const_iterator vertex) {
        std::uint64_t offset = dataStart_;
        // Steps over the elements in front of the vertices. Each is checked against the file's
        // size first; that check also guarantees that the product and the new offset stay within
        // the file and cannot overflow.
        for (auto e = elements_.cbegin(); e != vertex; ++e) {
            if (!e->fixedSize()) return true;  // where the vertices start is not known
            if (!fits(e->name + " elements", e->count, e->recordSize(), offset)) return false;
            offset += e->count * e->recordSize();
        }
        if (!vertex->fixedSize()) return true;
        const std::size_t record = vertex->recordSize();
        info_.recordLength = static_cast<std::uint32_t>(record);
        if (!fits("vertices", vertex->count, record, offset)) return false;
        // axes_ is used as an index below and record as a divisor, so both cases must leave here.
        if (!haveAxes() || record == 0) return true;
        std::size_t at[3];
        for (int axis = 0; axis < 3; ++axis) {
            at[axis] = 0;
            // A field starts where the widths before it end. With properties uchar flag, float x,
            // float y, float z the offsets are 1, 5 and 9.
            for (std::size_t i = 0; i < axes_[axis]; ++i) at[axis] += vertex->properties[i].size;
        }
        const bool big = info_.encoding == "binary_big_endian";
        // Whole records per read, so none straddles two pieces. For 15-byte records 65536 / 15
        // gives 4369; a record above 65536 bytes gives 0, which would stall the loop, hence at
        // least 1.
        const std::size_t perChunk = std::max<std::size_t>(1, kChunk / record);
        std::vector<std::uint8_t> bytes;
        std::string reason;
        for (std::uint64_t done = 0; done < vertex->count;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, vertex->count - done));
            bytes.resize(n * record);
            if (!file_.readAt(offset + done * record, bytes.data(), bytes.size(), reason))
                return fail("cannot read the vertices: " + reason);
            for (std::size_t v = 0; v < n; ++v) {
                const std::uint8_t* r = bytes.data() + v * record;
                double value[3];
                for (int axis = 0; axis < 3; ++axis)
                    value[axis] = binaryValue(r + at[axis], vertex->properties[axes_[axis]], big);
                add(value);
            }
            done += n;
        }
        return true;
    }

    // False (cut short) when `count` records of `record` bytes from `offset`
    // pass the file's end; the product is never formed where it would overflow.
    bool fits(const std::string& what, std::uint64_t count, std::size_t record,
              std::uint64_t offset) {
        const std::uint64_t size = file_.size();
        const std::uint64_t room = size > offset ? size - offset : 0;
        // Dividing rounds down to whole records: with 100 bytes of room and 12-byte records 8 fit,
        // and a count of 9 is refused. Records of zero length take no space and must not reach the
        // division.
        if (record == 0 || count <= room / record) return true;
        return fail("cut short: " + std::to_string(count) + " " + what + " of " +
                    std::to_string(record) + " bytes from offset " + std::to_string(offset) +
                    " need more than the " + std::to_string(size) + " bytes the file has");
    }

    // One line per element instance, the elements in header order.
    bool readAsciiVertices(std::vector<Element>::const_iterator vertex) {
        std::uint64_t skip = 0;
        for (auto e = elements_.cbegin(); e != vertex; ++e) skip = saturatedSum(skip, e->count);
        std::uint64_t lines = 0;
        const std::uint64_t wanted = saturatedSum(skip, vertex->count);
        std::uint64_t offset = dataStart_;
        std::string pending, reason;
        std::vector<char> chunk;
        while (lines < wanted) {
            // The inner min keeps the subtraction from wrapping below zero; at the end of the file
            // n is 0 and the loop stops, even if a huge count is announced.
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(kChunk, file_.size() - std::min(offset, file_.size())));
            if (n == 0) break;
            chunk.resize(n);
            if (!file_.readAt(offset, chunk.data(), n, reason))
                return fail("cannot read the vertices: " + reason);
            offset += n;
            for (char c : chunk) {
                if (c != '\n') {
                    // Tested before the append, so a line of exactly kLongestLine bytes passes and
                    // pending never grows beyond it, whatever the file holds.
                    if (pending.size() == kLongestLine)
                        return fail("line " + std::to_string(lines + 1) +
                                    " of the data is longer than " + std::to_string(kLongestLine) +
                                    " bytes");
                    pending += c;
                    continue;
                }
                if (lines >= skip && lines < wanted && !asciiVertex(*vertex, pending, lines - skip))
                    return false;
                pending.clear();
                // Stops at the last vertex line and leaves the rest of the chunk, which may belong
                // to later elements, unparsed.
                if (++lines == wanted) break;
            }
        }
        if (lines < wanted && !pending.empty()) {
            if (lines >= skip && !asciiVertex(*vertex, pending, lines - skip)) return false;
            ++lines;
        }
        if (lines < wanted)
            return fail("cut short: the header announces " + std::to_string(vertex->count) +
                        " vertices, the file ends after " +
                        std::to_string(lines > skip ? lines - skip : 0));
        return true;
    }

    bool asciiVertex(const Element& vertex, std::string line, std::uint64_t index) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> w = words(line);
        const auto bad = [&] {
            return fail("vertex " + std::to_string(index) + ": expected " +
                        std::to_string(vertex.properties.size()) + " values, found \"" + line +
                        "\"");
        };
        double value[3] = {0, 0, 0};
        std::size_t word = 0;
        for (std::size_t i = 0; i < vertex.properties.size(); ++i) {
            if (word >= w.size()) return bad();
            const std::string& text = w[word];
            double number = 0;
            const char* last = text.data() + text.size();
            // Does not depend on the locale, and the whole word must be a number that a double can
            // hold: 1.5x and 1e999 are refused.
            const auto parsed = std::from_chars(text.data(), last, number);
            if (parsed.ec != std::errc() || parsed.ptr != last) return bad();
            ++word;
            if (vertex.properties[i].countSize != 0) {
                // The count is checked before the cast: the negated test also refuses NaN, and a
                // count beyond the words left on the line cannot carry word past the end. For 3 10
                // 11 12 the count is 3, three words remain and word moves from 1 to 4.
                if (!(number >= 0) || number > static_cast<double>(w.size() - word)) return bad();
                word += static_cast<std::size_t>(number);
                continue;
            }
            for (int axis = 0; axis < 3; ++axis) {
                if (axes_[axis] == i) value[axis] = number;
            }
        }
        if (word != w.size()) return bad();
        if (haveAxes()) add(value);
        return true;
    }

    bool haveAxes() const {
        return axes_[0] != kNoProperty && axes_[1] != kNoProperty && axes_[2] != kNoProperty;
    }

    static constexpr std::size_t kNoProperty = std::numeric_limits<std::size_t>::max();
    const std::string& path_;
    CloudFileInfo& info_;
    std::string& error_;
    InputFile file_;
    std::uint64_t dataStart_ = 0;
    std::vector<Element> elements_;
    // The vertex properties that hold x, y and z, kNoProperty for none.
    std::size_t axes_[3] = {kNoProperty, kNoProperty, kNoProperty};
};

}  // namespace

// info is reset first so nothing of an earlier file stays. On false, error holds the reason and
// info what had been read so far.
bool readPlyFileInfo(const std::string& path, CloudFileInfo& info, std::string& error) {
    info = CloudFileInfo{};
    info.path = path;
    info.kind = CloudKind::ePly;
    PlyFile ply(path, info, error);
    return ply.readHeader() && ply.readVertices();
}

}  // namespace qnworld::cloud
