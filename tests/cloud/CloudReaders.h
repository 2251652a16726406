/*
 * Both readers take the whole file into a string, decode fields by offset with le() and fill a
 * PlyFile or LasFile. Points of either format end up as ReadPoint, so one comparison can serve
 * both. A reader returns false with a reason in error; a read beyond the data throws inside it and
 * is caught there, and bytes left over after the last point are refused too. The result structs
 * are appended to and not cleared, so each call needs a fresh one, and after a failure they may be
 * partly filled.
 */
#pragma once
// Small readers of the PLY and LAS files the tool writes, written from the
// formats' own definitions and sharing no code with the writers, so a test
// that reads back what the tool wrote checks the file, not the writer
// against itself.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace cloudtest {

struct ReadPoint {
    double x, y, z;
    int r, g, b;
    // Stay -1 when the file carries no such values: a PLY without these properties, or a LAS
    // record too short for them.
    std::int64_t line = -1, point = -1;
    double time = 0.0;
    double intensity = 0.0;  // PLY: as stored; LAS: the 16-bit value
};

// The member order matters: readLas fills this by position, all minima first and then all maxima.
struct ReadBounds {
    double minX, minY, minZ, maxX, maxY, maxZ;
};

template <class T>
T le(const std::string& bytes, std::size_t offset) {
    // Little-endian decode byte by byte; throws past the end.
    if (offset + sizeof(T) > bytes.size()) throw std::runtime_error("read past end");
    // Collected by shifts, so the result does not depend on the host's byte order: the bytes 34 12
    // (hex) give 0x1234.
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    T out;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(&out, &v, 8);
    } else {
        // Narrowed to the width of T before the copy, so that memcpy takes the low bytes on any
        // host. Copying bits instead of converting keeps floats and signs intact: FF FF FF FF read
        // as int32 is -1.
        const auto narrow = static_cast<std::uint32_t>(v);
        if constexpr (sizeof(T) == 4) {
            std::memcpy(&out, &narrow, 4);
        } else if constexpr (sizeof(T) == 2) {
            const auto n16 = static_cast<std::uint16_t>(v);
            std::memcpy(&out, &n16, 2);
        } else {
            const auto n8 = static_cast<std::uint8_t>(v);
            std::memcpy(&out, &n8, 1);
        }
    }
    return out;
}

// PLY: the header is parsed for its element count and property list; the
// records are then decoded by that list (binary little-endian only).
struct PlyFile {
    std::uint64_t vertexCount = 0;
    // Kept in header order, which is also the order of the fields within each record.
    std::vector<std::pair<std::string, std::string>> properties;  // type, name
    std::vector<ReadPoint> points;
};

inline bool readPly(const std::string& path, PlyFile& ply, std::string& error) {
    const std::string bytes = testsupport::readFile(path);
    const std::size_t end = bytes.find("end_header\n");
    if (bytes.rfind("ply\n", 0) != 0 || end == std::string::npos) {
        error = "no PLY header";
        return false;
    }
    std::istringstream header(bytes.substr(0, end));
    std::string line;
    bool binaryLe = false;
    while (std::getline(header, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "format") {
            std::string kind;
            words >> kind;
            binaryLe = kind == "binary_little_endian";
        } else if (word == "element") {
            std::string name;
            // The element's name is read but not compared, and all properties go into one list, so
            // this expects a header with a single element.
            words >> name >> ply.vertexCount;
        } else if (word == "property") {
            std::string type, name;
            words >> type >> name;
            ply.properties.emplace_back(type, name);
        }
    }
    if (!binaryLe) {
        error = "not binary little-endian";
        return false;
    }
    std::size_t offset = end + std::strlen("end_header\n");
    try {
        for (std::uint64_t i = 0; i < ply.vertexCount; ++i) {
            ReadPoint p{};
            for (const auto& [type, name] : ply.properties) {
                // A double holds every value of the four accepted types exactly, so one variable
                // can carry any of them to the assignments below.
                double value = 0;
                if (type == "double") {
                    value = le<double>(bytes, offset);
                    offset += 8;
                } else if (type == "uchar") {
                    value = le<std::uint8_t>(bytes, offset);
                    offset += 1;
                } else if (type == "int") {
                    value = le<std::int32_t>(bytes, offset);
                    offset += 4;
                } else if (type == "float") {
                    value = le<float>(bytes, offset);
                    offset += 4;
                } else {
                    // The size of an unknown type is unknown too, so nothing after it could be
                    // located. A list property also ends here, its type being read as "list".
                    error = "unexpected property type " + type;
                    return false;
                }
                // A property with another name matches none of these and is dropped, but its bytes
                // have already been stepped over.
                if (name == "x") p.x = value;
                if (name == "y") p.y = value;
                if (name == "z") p.z = value;
                if (name == "red") p.r = static_cast<int>(value);
                if (name == "green") p.g = static_cast<int>(value);
                if (name == "blue") p.b = static_cast<int>(value);
                if (name == "line") p.line = static_cast<std::int64_t>(value);
                if (name == "point") p.point = static_cast<std::int64_t>(value);
                if (name == "time") p.time = value;
                if (name == "intensity") p.intensity = value;
            }
            ply.points.push_back(p);
        }
    } catch (const std::exception&) {
        error = "file ends inside the vertex records";
        return false;
    }
    // With three doubles and three uchars a record takes 27 bytes, so 10 vertices must leave
    // exactly 270 after the header.
    if (offset != bytes.size()) {
        error = "bytes after the last vertex";
        return false;
    }
    return true;
}

// LAS 1.4 with format 7 records, or 1.2 with format 3: header fields at
// their fixed offsets, the variable-length records, then the points.
struct LasFile {
    std::uint8_t versionMajor = 0, versionMinor = 0;
    std::uint16_t headerSize = 0, recordLength = 0, globalEncoding = 0;
    // legacyCount is the 32-bit header field as stored, kept apart from count so that a test can
    // check both in a 1.4 file.
    std::uint32_t pointOffset = 0, legacyCount = 0, recordCount = 0;
    struct Record {
        std::string userId;
        std::uint16_t id = 0;
        std::string payload;
    };
    std::vector<Record> records;
    std::uint8_t format = 0;
    double scale[3] = {}, offset[3] = {};
    ReadBounds bounds{};
    std::uint64_t count = 0, countReturn1 = 0;
    std::vector<ReadPoint> points;
};

inline bool readLas(const std::string& path, LasFile& las, std::string& error) {
    const std::string b = testsupport::readFile(path);
    try {
        if (b.compare(0, 4, "LASF") != 0) {
            error = "no LASF signature";
            return false;
        }
        las.globalEncoding = le<std::uint16_t>(b, 6);
        las.versionMajor = le<std::uint8_t>(b, 24);
        las.versionMinor = le<std::uint8_t>(b, 25);
        las.headerSize = le<std::uint16_t>(b, 94);
        las.pointOffset = le<std::uint32_t>(b, 96);
        las.format = le<std::uint8_t>(b, 104);
        las.recordLength = le<std::uint16_t>(b, 105);
        las.legacyCount = le<std::uint32_t>(b, 107);
        for (int i = 0; i < 3; ++i) las.scale[i] = le<double>(b, 131 + 8 * i);
        for (int i = 0; i < 3; ++i) las.offset[i] = le<double>(b, 155 + 8 * i);
        // The header stores each axis as maximum, then minimum, hence the minima are read 8 bytes
        // after their maxima.
        las.bounds = {le<double>(b, 187), le<double>(b, 203), le<double>(b, 219),
                      le<double>(b, 179), le<double>(b, 195), le<double>(b, 211)};
        las.recordCount = le<std::uint32_t>(b, 100);
        const bool v14 = las.versionMinor == 4;
        las.count = v14 ? le<std::uint64_t>(b, 247) : las.legacyCount;
        las.countReturn1 = v14 ? le<std::uint64_t>(b, 255) : le<std::uint32_t>(b, 111);
        // The sizes of plain format 7 and format 3 records; longer ones are accepted, as extra
        // bytes may follow the standard fields.
        const std::size_t needed = v14 ? 36 : 34;
        if (las.format != (v14 ? 7 : 3) || las.recordLength < needed) {
            error = "not format 7 in 1.4 or format 3 in 1.2";
            return false;
        }
        std::size_t at = las.headerSize;
        for (std::uint32_t i = 0; i < las.recordCount; ++i) {
            LasFile::Record record;
            record.userId = b.substr(at + 2, 16);
            // The id is a 16-byte field padded with NULs: cut at the first one, or kept whole when
            // all 16 bytes are used.
            record.userId.resize(record.userId.find('\0') == std::string::npos
                                     ? record.userId.size()
                                     : record.userId.find('\0'));
            record.id = le<std::uint16_t>(b, at + 18);
            const std::uint16_t length = le<std::uint16_t>(b, at + 20);
            // Checked explicitly because substr would quietly return a shorter payload instead of
            // throwing.
            if (at + 54 + length > b.size()) throw std::runtime_error("record past end");
            record.payload = b.substr(at + 54, length);
            las.records.push_back(record);
            // A record is a 54-byte header plus its payload: one at 375 with 100 payload bytes
            // puts the next at 529.
            at += 54 + length;
        }
        if (at != las.pointOffset) {
            error = "the records do not end at the point data";
            return false;
        }
        const std::size_t time = v14 ? 22 : 20, rgb = v14 ? 30 : 28;
        for (std::uint64_t i = 0; i < las.count; ++i) {
            // Steps by the stored record length, not the format's minimum, so extra bytes are
            // skipped.
            const std::size_t r = las.pointOffset + i * las.recordLength;
            ReadPoint p{};
            // Coordinates are stored as scaled integers: 12345 with scale 0.001 and offset 100
            // gives 112.345.
            p.x = le<std::int32_t>(b, r) * las.scale[0] + las.offset[0];
            p.y = le<std::int32_t>(b, r + 4) * las.scale[1] + las.offset[1];
            p.z = le<std::int32_t>(b, r + 8) * las.scale[2] + las.offset[2];
            p.intensity = le<std::uint16_t>(b, r + 12);
            p.time = le<double>(b, r + time);
            // Colours are 16-bit here; the high byte brings them to the 0 to 255 range of a PLY
            // uchar, so 0xFF00 and 0xFFFF both read as 255.
            p.r = le<std::uint16_t>(b, r + rgb) >> 8;
            p.g = le<std::uint16_t>(b, r + rgb + 2) >> 8;
            p.b = le<std::uint16_t>(b, r + rgb + 4) >> 8;
            if (v14 && las.recordLength >= 44) {  // the scan line and point index after format 7
                p.line = le<std::int32_t>(b, r + 36);
                p.point = le<std::int32_t>(b, r + 40);
            }
            las.points.push_back(p);
        }
        // The points must fill the file exactly: 10 records of 44 bytes from offset 375 need a
        // size of 815.
        if (las.pointOffset + las.count * las.recordLength != b.size()) {
            error = "file size does not match the point count";
            return false;
        }
    } catch (const std::exception&) {
        error = "file ends before its header or records do";
        return false;
    }
    return true;
}

}  // namespace cloudtest
