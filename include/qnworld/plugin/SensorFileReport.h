#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "qnworld/Export.h"
#include "qnworld/qns/QNWide.h"

class DynamicWorld;

// What a sensor position file declares, as the plug-in reads it, for a host
// that wants to show it (docs/sensor-position-file.md).
namespace qnworld {

enum class SensorFileStatus {
    eRead,        // read; the world has its combined track
    eNotRead,     // the name is empty: nothing was read
    eCannotOpen,  // missing, not a regular file, or no right to read it
    eRefused,     // opened but refused; `refusal` says why
};

// One "sensor" element, in file order, whether the plug-in uses it or not.
struct SensorReport {
    std::string id;
    bool known = false;  // "AngleZ", "PosXYZ" or "Flag"; other ids are passed over
    bool use = true;
    std::string resolution;  // the resolution text
    std::string unit;        // the "unit" attribute as written
    std::int32_t unitCode = 0;
    bool hasSync = false;
    std::string syncKind;
    std::int32_t syncHours = 0;
    std::int32_t syncMinutes = 0;
    double syncSeconds = 0.0;
    // Samples of the data group the sensor reads (0 for an unknown id or
    // without a group), and the earliest and latest of their times that
    // are set (NaN when none is).
    std::int64_t samples = 0;
    double firstTime = std::numeric_limits<double>::quiet_NaN();
    double lastTime = std::numeric_limits<double>::quiet_NaN();
    // Of those samples: times that are NaN or infinite, and finite times
    // earlier than the finite one before (file order).
    std::int64_t timesNotFinite = 0;
    std::int64_t timesOutOfOrder = 0;
};

struct PpsReport {
    bool present = false;  // a "sensorSync" element whose id is "PPS"
    bool use = true;
    bool useTime = true;
    bool show = false;
    bool hasWindow = false;
    double start = 0.0;
    double stop = 0.0;
};

struct SensorFileReport {
    SensorFileStatus status = SensorFileStatus::eNotRead;
    std::string refusal;  // one line, without the file name; set for eRefused
    // For eRead: where the XML stops being well formed (a file cut short,
    // say), or empty. The plug-in uses what came before it.
    std::string parseError;
    std::vector<SensorReport> sensors;
    PpsReport pps;
};

// What became of the sensor position file of an installed world, from its
// state after ReadSensors: eRead (sensorFilePresent), eRefused (opened but
// refused: sensorFileName is set, sensorFilePresent is not), eNotRead (an
// empty name) or eCannotOpen. The reason of a refusal is what
// readSensorFile reports for the same name.
QNWORLD_API SensorFileStatus sensorFileStatus(const DynamicWorld& world);

// Whether the sensor position file an installed world read is well-formed
// XML to its end, as that read found it. True when the world can tell: it
// is eRead and the last of its tracks is the combined track a read
// appended; `parseError` is then the parser's description of where the XML
// stops being well formed (what checkSensorFile reports for the file as it
// was read), or empty. False otherwise, `parseError` empty: only
// checkSensorFile can tell then.
QNWORLD_API bool sensorFileParseError(const DynamicWorld& world, std::string& parseError);

// Does exactly what world.ReadSensors(fileName, world.reader, 0) does (the
// same single read, results, state and log lines) and describes the file
// in `report`. Returns ReadSensors' result.
QNWORLD_API bool readSensorFile(DynamicWorld& world, const QNWideString& fileName,
                                SensorFileReport& report);

// Parses the file as ReadSensors does, with no world and no scan: eRead
// (the declarations and `parseError` described), eCannotOpen or eRefused.
// What only binding to a scan can refuse is not found. For a host that
// needs to know whether a file was well formed where sensorFileParseError
// cannot tell. True for eRead and for an empty name.
QNWORLD_API bool checkSensorFile(const QNWideString& fileName, SensorFileReport& report);

}  // namespace qnworld
