#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sensorfile/SensorKind.h"

// What a sensor position file declares, as the parse reads it
// (docs/sensor-position-file.md): a plain value that knows no reader, no
// track and no time base. Values are kept as the file gives them; units are
// applied when the content is bound to a scan.
namespace qnworld::sensorfile {

// One "sensor" element, in document order.
struct Declaration {
    std::string id;  // text of "sensor_id" (else "sensor:id"); "" without one
    SensorKind kind = SensorKind::eUnknown;  // what the id names
    bool hasResolution = false;
    std::string resolution;  // the resolution element's text
    bool hasUnit = false;    // the resolution element has a "unit" attribute
    std::string unitText;    // that attribute as written
    std::int32_t unit = 0;   // its SensorUnit code
    bool use = true;
    bool hasSync = false;  // a "sensor_sync" (else "sensor:sync") element
    std::string syncName;  // its text
    std::int32_t syncHours = 0;
    std::int32_t syncMinutes = 0;
    double syncSeconds = 0.0;
};

// Samples, one per child element of a data group. A sample element without
// time element keeps every default (`timed` false); one with a time element
// but without a number in it keeps time -1.0 and reads its values.
struct AngleSample {
    double time = -1.0;
    double angle = 0.0;  // in the declaring sensor's unit
    bool timed = false;
};

struct PositionSample {
    double time = -1.0;
    double x = 0.0;  // in the declaring sensor's unit
    double y = 0.0;
    double z = 0.0;
};

struct FlagSample {
    double time = -1.0;
    std::int32_t flag = -1;
};

// The last data group of one sensor id under "datas"; earlier groups of the
// same id do not count.
template <class Sample>
struct Group {
    bool found = false;
    std::vector<Sample> samples;
};

// The "sensorSync" element under "sensors".
struct Pps {
    bool present = false;  // there is such an element
    bool idIsPps = false;  // its "sensor:id" text is exactly "PPS"
    bool use = true;       // "sensor:use" non-zero, or missing
    bool show = false;     // "sensor:show" non-zero
    bool useTime = true;   // "sensor:useTime" non-zero, or missing
    bool hasStart = false;
    bool hasStop = false;
    double start = 0.0;
    double stop = 0.0;

    // Marks the samples of its window (and may re-base the time).
    bool effective() const { return idIsPps && use && hasStart && hasStop; }
};

// How the file asks the points' poses to be found between samples: the
// text of the "interpolation" element under "sensors".
enum class Interpolation {
    eNearest,  // no element, "nearest", or any other text
    eLinear,   // "linear"
};

struct Content {
    std::vector<Declaration> sensors;
    Group<AngleSample> angles;        // id "AngleZ"
    Group<PositionSample> positions;  // id "PosXYZ"
    Group<FlagSample> flags;          // id "Flag"
    Group<AngleSample> rolls;         // id "AngleX"
    Group<AngleSample> pitches;       // id "AngleY"
    Pps pps;
    Interpolation interpolation = Interpolation::eNearest;
    // The XML parser's description of where the document stops being well
    // formed (cut short, an end tag that does not match); empty when it is.
    // What was parsed before stays in the content and is used: a host that
    // needs the whole file refuses it on this.
    std::string parseError;

    // The angle group of `kind` (eAngle, eRoll or ePitch).
    const Group<AngleSample>& angleGroup(SensorKind kind) const {
        return kind == SensorKind::eRoll ? rolls : kind == SensorKind::ePitch ? pitches : angles;
    }
    Group<AngleSample>& angleGroup(SensorKind kind) {
        return kind == SensorKind::eRoll ? rolls : kind == SensorKind::ePitch ? pitches : angles;
    }

    // The group the sensors of `kind` read; `kind` not eUnknown.
    std::int64_t groupSize(SensorKind kind) const {
        return static_cast<std::int64_t>(isAngle(kind) ? angleGroup(kind).samples.size()
                                         : kind == SensorKind::ePosition ? positions.samples.size()
                                                                         : flags.samples.size());
    }
    bool groupFound(SensorKind kind) const {
        return isAngle(kind)                   ? angleGroup(kind).found
               : kind == SensorKind::ePosition ? positions.found
                                               : flags.found;
    }

    // Samples in all groups.
    std::int64_t sampleCount() const {
        return static_cast<std::int64_t>(angles.samples.size() + positions.samples.size() +
                                         flags.samples.size() + rolls.samples.size() +
                                         pitches.samples.size());
    }
};

}  // namespace qnworld::sensorfile
