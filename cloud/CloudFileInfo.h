#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloud/CloudKind.h"

namespace qnworld::cloud {

// What a LAS or PLY file says about itself, as `qnworld info` shows it.
struct CloudFileInfo {
    std::string path;
    CloudKind kind = CloudKind::eNone;
    std::string version;  // "1.4" (LAS), "1.0" (PLY)
    // PLY: ascii, binary_little_endian, binary_big_endian; LAS: "compressed"
    // when the point data is compressed, else empty.
    std::string encoding;
    int pointFormat = -1;            // LAS point data record format; -1 for PLY
    std::uint32_t recordLength = 0;  // bytes per point; 0 when not fixed (PLY ascii, lists)
    std::uint64_t points = 0;

    // x, y, z bounds: LAS from its header, PLY from its vertices; absent for
    // an empty cloud, a PLY without x, y and z, and a binary PLY whose
    // vertices cannot be found without reading lists (a list property in or
    // before the vertex element).
    bool hasBounds = false;
    double min[3] = {0, 0, 0}, max[3] = {0, 0, 0};

    struct Field {
        std::string name;
        std::string type;  // int32, uint16, float64, "uint8 list" ...
    };
    std::vector<Field> schema;  // per point, in record order

    // LAS: the time field's base from the global encoding.
    std::string timeBase;  // "GPS week time", "adjusted standard GPS time"; PLY: empty
    // LAS: the time base record of the run that wrote the file
    // (LasRunRecords.h): "scan" or "sensor" and the seconds added to the scan
    // time; empty without the record.
    std::string runTimeBase;
    double runTimeOffset = 0.0;

    // The coordinate reference system, where the file gives one: its WKT
    // (LAS record 2112, PLY "comment crs") and the EPSG codes of a GeoTIFF
    // key directory (LAS record 34735; 0: none).
    std::string crsWkt;
    int crsProjectedEpsg = 0;
    int crsGeographicEpsg = 0;
    int crsVerticalEpsg = 0;
    bool hasCrs() const {
        return !crsWkt.empty() || crsProjectedEpsg || crsGeographicEpsg || crsVerticalEpsg;
    }
    // The name the WKT gives first (`PROJCS["name",...` gives name); empty
    // when there is none.
    std::string crsName() const;
};

// Reads the header of the LAS or PLY file at `path` (and a PLY's vertices,
// for its bounds). False with one line in `error` naming the file when it
// cannot be read, is neither LAS nor PLY, contradicts itself, or is cut
// shorter than its header says. Nothing is read beyond the file's end.
bool readCloudFileInfo(const std::string& path, CloudFileInfo& info, std::string& error);

// The two readers behind it.
bool readLasFileInfo(const std::string& path, CloudFileInfo& info, std::string& error);
bool readPlyFileInfo(const std::string& path, CloudFileInfo& info, std::string& error);

}  // namespace qnworld::cloud
