/*
 * Encodes the records that describe a run in a LAS 1.4 cloud and decodes their payloads again.
 * Writing builds each payload first, then wraps it in a record header and appends it to one byte
 * vector. Reading takes bare payloads, so the caller has to locate the record and strip its
 * header. Both directions rely on the same descriptor layout and the same "base=" and "offset="
 * prefixes, so a change to either has to be made on both sides.
 */
#include "cloud/LasRunRecords.h"

#include <cstdlib>
#include <cstring>

#include "common/LittleEndian.h"
#include "common/NumberText.h"

namespace qnworld::cloud {

namespace {

constexpr std::uint8_t kInt32Type = 6;  // the extra bytes record's code of a signed 32-bit field

// The field types by their code in an extra bytes descriptor (1 to 10).
struct ExtraType {
    const char* name;
    std::size_t bytes;
};
const ExtraType* extraType(std::uint8_t code) {
    static const ExtraType kTypes[] = {{"uint8", 1},   {"int8", 1},   {"uint16", 2}, {"int16", 2},
                                       {"uint32", 4},  {"int32", 4},  {"uint64", 8}, {"int64", 8},
                                       {"float32", 4}, {"float64", 8}};
    return code >= 1 && code <= 10 ? &kTypes[code - 1] : nullptr;
}

// The header comes to 2 + 16 + 2 + 2 + 32 = 54 bytes. The payload's length is stored in 16 bits,
// so it has to stay at or below 65535.
void addRecord(std::vector<std::uint8_t>& out, const char* user, std::uint16_t id,
               const char* description, const std::vector<std::uint8_t>& payload) {
    le::Buffer b;
    b.u16(0);  // reserved
    b.fixedText(user, 16);
    b.u16(id);
    b.u16(static_cast<std::uint16_t>(payload.size()));
    b.fixedText(description, 32);
    b.raw(payload.data(), payload.size());
    out.insert(out.end(), b.bytes().begin(), b.bytes().end());
}

// One descriptor of a signed 32-bit field without no-data, limits, scale or
// offset.
void addInt32Descriptor(le::Buffer& b, const char* name, const char* description) {
    // The widths add up to 2 + 1 + 1 + 32 + 4 + 120 + 32 = 192 bytes, the step readLasExtraBytes()
    // moves by; a width changed here would shift the descriptors after it.
    b.u16(0);  // reserved
    b.u8(kInt32Type);
    b.u8(0);  // options: none of no-data, min, max, scale, offset
    b.fixedText(name, 32);
    b.fixedText("", 4);    // unused
    b.fixedText("", 120);  // no-data, min, max, scale, offset and their deprecated neighbours
    b.fixedText(description, 32);
}

std::string textOf(const std::uint8_t* bytes, std::size_t size) {
    std::size_t n = 0;
    while (n < size && bytes[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

std::vector<std::uint8_t> makeLasRunRecords(const CloudOptions& options) {
    std::vector<std::uint8_t> out;
    le::Buffer extra;
    addInt32Descriptor(extra, kLasExtraFieldNames[0], "scan line of the point");
    addInt32Descriptor(extra, kLasExtraFieldNames[1], "point index in its scan line");
    addRecord(out, kLasSpecUser, kLasExtraBytesRecord, "extra bytes", extra.bytes());

    const bool sensor = options.lasTimeBase == CloudOptions::TimeBase::eSensor;
    const std::string text = std::string("base=") + (sensor ? "sensor" : "scan") +
                             "\noffset=" + shortestText(options.lasTimeOffset) + "\n";
    addRecord(out, kLasQnworldUser, kLasTimeBaseRecord, "time base of the GPS time field",
              std::vector<std::uint8_t>(text.begin(), text.end()));
    return out;
}

bool readLasTimeBase(const std::vector<std::uint8_t>& payload, CloudFileInfo& info) {
    const std::string text = textOf(payload.data(), payload.size());
    bool found = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The last line may lack its newline.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("base=", 0) == 0) {
            info.runTimeBase = line.substr(5);
            found = true;
        } else if (line.rfind("offset=", 0) == 0) {
            // Text that is not a number gives 0, as strtod does; when lines repeat, the last one
            // wins.
            info.runTimeOffset = std::strtod(line.c_str() + 7, nullptr);
        }
        at = end + 1;
    }
    return found;
}

LasExtraFields readLasExtraBytes(const std::vector<std::uint8_t>& payload) {
    LasExtraFields extra;
    for (std::size_t at = 0; at + kLasExtraBytesDescriptorSize <= payload.size();
         at += kLasExtraBytesDescriptorSize) {
        const std::uint8_t* d = payload.data() + at;
        // Byte 2 is the type code and byte 3 the options. Codes above 10 have no type either and
        // also take their size from the options byte, so options of 3 give a field of "3 bytes".
        const ExtraType* type = extraType(d[2]);
        // Type 0 is an undocumented run of `options` bytes.
        const std::size_t bytes = type != nullptr ? type->bytes : d[3];
        extra.fields.push_back(
            {textOf(d + 4, 32), type != nullptr ? type->name : std::to_string(bytes) + " bytes"});
        extra.bytes += bytes;
    }
    return extra;
}

}  // namespace qnworld::cloud
