/*
 * Turns an angle read from a sample element into a rotation matrix about z, which applyToPoint
 * then uses. The time is read first, and without a time element angle, unit and transform stay
 * untouched.
 */
#include "sensors/SensorAngleAbs.h"

#include <cmath>

#include "sensors/AngleSampleXml.h"
#include "sensors/SensorTypes.h"

std::int32_t SensorAngleAbs::getType() const { return qnworld::eSensorAngleAbs; }

bool SensorAngleAbs::applyToPoint(double& x, double& y, double& z) {
    transform.World(x, y, z);
    return true;
}

double SensorAngleAbs::radians() const { return qnworld::angleRadians(angle, unit); }

bool SensorAngleAbs::readXml(const TiXmlElement* element, std::int32_t unitCode, std::int32_t) {
    const qnworld::sensorfile::XmlSampleSource source{element};
    if (!readTime(source.field(qnworld::sensorfile::kTimeField))) {
        return false;
    }
    setAngle(qnworld::angleOf(source, angle), unitCode);
    return true;
}

void SensorAngleAbs::setAngle(double angleAsRead, std::int32_t unitCode) {
    angle = angleAsRead;
    unit = unitCode;
    // radians() works from the two fields, so both must be set before this call.
    const double theta = radians();
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // At 90 degrees the first two rows become about (0, 1, 0, 0) and (-1, 0, 0, 0).
    const double values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    transform.SetTRMatrix4x4(values);
}
