#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "crs/CoordinateSystem.h"

namespace qnworld::cloud {

// The user id of the CRS records, and the record ids of the two.
inline constexpr char kLasProjectionUser[] = "LASF_Projection";
inline constexpr std::uint16_t kLasWktRecord = 2112;
inline constexpr std::uint16_t kLasGeoKeyRecord = 34735;

// The GeoTIFF keys that name a CRS by its EPSG code.
inline constexpr std::uint16_t kGeoProjectedCsKey = 3072;
inline constexpr std::uint16_t kGeoGeographicCsKey = 2048;
inline constexpr std::uint16_t kGeoVerticalCsKey = 4096;

// The variable-length records that carry a CRS in a LAS file, whole (54-byte
// record headers and payloads), to go between the public header and the
// points. LAS 1.4 (point formats 6 to 10): one OGC WKT record (user id
// "LASF_Projection", record 2112, the WKT 1 text and a terminating zero),
// and the header's WKT bit must be set. LAS 1.2: a GeoTIFF key directory
// (record 34735) naming the projected CRS and, for a compound CRS, the
// vertical one by their EPSG codes, the only form 1.2 readers know.
struct LasCrsRecords {
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
};

// False with the reason in `error` when the CRS has no form this version
// can hold: for 1.2 no EPSG code of a projected CRS, for 1.4 a WKT longer
// than one record holds (65535 bytes).
bool makeLasCrsRecords(const crs::CoordinateSystem& crs, int minorVersion, LasCrsRecords& records,
                       std::string& error);

}  // namespace qnworld::cloud
