#pragma once
#include <optional>

#include "crs/CoordinateSystem.h"

namespace qnworld::cloud {

// What a cloud file says beyond its points, where its format has room.
struct CloudOptions {
    // The CRS of the coordinates: LAS CRS records (see LasCrsRecords.h), a
    // PLY "comment crs WKT" line. None: the file says nothing of a CRS.
    std::optional<crs::CoordinateSystem> crs;
    // LAS 1.4 with point data record format 7, or LAS 1.2 with format 3
    // for readers that do not take 1.4; the same fields either way.
    enum class LasVersion { eV14, eV12 } lasVersion = LasVersion::eV14;
    // Seconds added to each point's time (the scan time) in the LAS GPS
    // time field: 0 keeps the scan's time base, the synchronisation offset
    // gives the sensors' time base. Neither is adjusted standard GPS time,
    // so the header's time flag says GPS week time in both; LAS 1.4 files
    // record which base it is, and the offset (LasRunRecords.h).
    double lasTimeOffset = 0.0;
    enum class TimeBase { eScan, eSensor } lasTimeBase = TimeBase::eScan;
};

}  // namespace qnworld::cloud
