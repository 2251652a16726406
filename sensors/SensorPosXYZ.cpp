/*
 * Implements the position sample, which shifts a point by a stored offset; values from XML pass
 * through setPosition(), so the offset is already in metres when points or
 * SensorDataMatrix::merge() use it.
 */
#include "sensors/SensorPosXYZ.h"

#include "sensorfile/SampleFields.h"
#include "sensorfile/XmlSampleSource.h"
#include "sensors/SensorTypes.h"

std::int32_t SensorPosXYZ::getType() const { return qnworld::eSensorPosXYZ; }

bool SensorPosXYZ::applyToPoint(double& px, double& py, double& pz) {
    px += x;
    py += y;
    pz += z;
    return true;
}

bool SensorPosXYZ::readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t) {
    using qnworld::sensorfile::SensorKind;
    const qnworld::sensorfile::XmlSampleSource source{element};
    if (!readTime(source.field(qnworld::sensorfile::kTimeField))) {
        return false;
    }
    qnworld::sensorfile::PositionSample read;
    read.x = x;
    read.y = y;
    read.z = z;
    qnworld::sensorfile::readValues<SensorKind::ePosition>(source, read);
    setPosition(read.x, read.y, read.z, unit);
    return true;
}

// Expects unscaled values, since the unit rule is applied here: 2500 read in millimetres is stored
// as 2.5, and the same number read in metres stays 2500.
void SensorPosXYZ::setPosition(double xRead, double yRead, double zRead, std::int32_t unit) {
    using qnworld::sensorfile::SensorKind;
    constexpr auto rule = qnworld::sensorfile::sampleFields<SensorKind::ePosition>().unit;
    x = qnworld::sensorfile::inBaseUnit(rule, unit, xRead);
    y = qnworld::sensorfile::inBaseUnit(rule, unit, yRead);
    z = qnworld::sensorfile::inBaseUnit(rule, unit, zRead);
}
