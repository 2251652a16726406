/*
 * Builds the variable-length records that state a CRS in a LAS file, in the form the minor version
 * calls for. From 1.4 on the WKT text itself is the payload; below that, a GeoTIFF key directory
 * is built from EPSG codes. Both go through addRecord(), which keeps the bytes and the record
 * count in step.
 */
#include "cloud/LasCrsRecords.h"

#include <limits>
#include <vector>

#include "common/LittleEndian.h"

namespace qnworld::cloud {

namespace {

// The other GeoTIFF keys the directory holds, and their values.
constexpr std::uint16_t kModelTypeKey = 1024;
constexpr std::uint16_t kRasterTypeKey = 1025;
constexpr std::uint16_t kModelProjected = 1;
constexpr std::uint16_t kPixelIsArea = 1;

void addRecord(LasCrsRecords& records, std::uint16_t id, const char* description,
               const std::string& payload) {
    le::Buffer b;
    b.u16(0);  // reserved
    b.fixedText(kLasProjectionUser, 16);
    b.u16(id);
    // The length field has 16 bits, so the payload must be no longer than 65535 bytes: the WKT is
    // checked beforehand, and the key directory takes at most 8 + 4 * 8 = 40.
    b.u16(static_cast<std::uint16_t>(payload.size()));
    b.fixedText(description, 32);
    b.raw(payload.data(), payload.size());
    records.bytes.insert(records.bytes.end(), b.bytes().begin(), b.bytes().end());
    ++records.count;
}

}  // namespace

bool makeLasCrsRecords(const crs::CoordinateSystem& crs, int minorVersion, LasCrsRecords& records,
                       std::string& error) {
    records = LasCrsRecords{};
    if (minorVersion >= 4) {
        // The terminating zero counts towards the limit: a WKT of 65534 bytes just fits, one of
        // 65535 is refused.
        const std::string payload = crs.wkt + '\0';
        if (payload.size() > std::numeric_limits<std::uint16_t>::max()) {
            error = "its WKT of " + std::to_string(crs.wkt.size()) +
                    " bytes is longer than a LAS record holds";
            return false;
        }
        addRecord(records, kLasWktRecord, "OGC coordinate system WKT", payload);
        return true;
    }
    if (!crs.horizontalProjected || crs.horizontalEpsg <= 0 ||
        crs.horizontalEpsg > std::numeric_limits<std::uint16_t>::max()) {
        error =
            "LAS 1.2 holds a CRS only as GeoTIFF keys, by the EPSG code of a projected CRS, "
            "and " +
            crs.name + " has none (LAS 1.4 takes any CRS as WKT)";
        return false;
    }
    // GeoTIFF wants the keys in ascending order, so the vertical key, 4096, is appended last.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> keys = {
        {kModelTypeKey, kModelProjected},
        {kRasterTypeKey, kPixelIsArea},
        {kGeoProjectedCsKey, static_cast<std::uint16_t>(crs.horizontalEpsg)}};
    // A vertical code that is missing or beyond 16 bits is left out without an error; the
    // horizontal CRS is still written.
    if (crs.verticalEpsg > 0 && crs.verticalEpsg <= std::numeric_limits<std::uint16_t>::max())
        keys.emplace_back(kGeoVerticalCsKey, static_cast<std::uint16_t>(crs.verticalEpsg));
    le::Buffer b;
    constexpr std::uint16_t kDirectoryVersion[] = {1, 1, 0};  // 1.1.0
    for (const std::uint16_t v : kDirectoryVersion) b.u16(v);
    b.u16(static_cast<std::uint16_t>(keys.size()));
    for (const auto& [key, value] : keys) {
        b.u16(key);
        b.u16(0);  // the value is in the entry
        b.u16(1);
        b.u16(value);
    }
    addRecord(records, kLasGeoKeyRecord, "GeoTIFF GeoKeyDirectoryTag",
              std::string(b.bytes().begin(), b.bytes().end()));
    return true;
}

}  // namespace qnworld::cloud
