#pragma once
#include <cstdint>

#include "sensorfile/SampleFields.h"
#include "sensorfile/XmlSampleSource.h"

namespace qnworld {

// How every angle sample class (the heading's and the attitude's) reads its
// angle and turns it to radians: one row of read rules for all angle
// sensors (sensorfile/SampleFields.h), so that the classes cannot drift
// apart. The sample's time is read by the class itself.

// The angle `source` gives ("data_angle"/"data:angle" attribute "value"),
// or `current` when it gives none.
inline double angleOf(const sensorfile::XmlSampleSource& source, double current) {
    sensorfile::AngleSample read;
    read.angle = current;
    sensorfile::readValues<sensorfile::SensorKind::eAngle>(source, read);
    return read.angle;
}

// `angle` in `unit` in radians: converted from degrees when `unit` is
// degree, else as it is.
inline double angleRadians(double angle, std::int32_t unit) {
    return sensorfile::inBaseUnit(sensorfile::sampleFields<sensorfile::SensorKind::eAngle>().unit,
                                  unit, angle);
}

}  // namespace qnworld
