/*
 * Turns an angle sample into a rotation matrix once, when it is read or set, so that applying it
 * to a point needs no trigonometry. Whoever changes the angle or unit must go through setAngle, or
 * the matrix goes stale.
 */
#include "sensors/SensorAngleAbs.h"

#include <cmath>

#include "sensors/SensorTypes.h"
#include "sensors/XmlValues.h"

std::int32_t SensorAngleAbs::getType() const { return eSensorAngleAbs; }

bool SensorAngleAbs::applyToPoint(double& x, double& y, double& z) {
    transform.World(x, y, z);
    return true;
}

double SensorAngleAbs::radians() const { return unit == eUnitDegree ? angle * kDegToRad : angle; }

bool SensorAngleAbs::readXml(const TiXmlElement* element, std::int32_t unitCode, std::int32_t) {
    if (!readTime(xmlvalue::child(element, "data_sync", "data:sync"))) {
        return false;
    }
    double read = angle;
    xmlvalue::queryDouble(xmlvalue::child(element, "data_angle", "data:angle"), "value", read);
    setAngle(read, unitCode);
    return true;
}

void SensorAngleAbs::setAngle(double angleAsRead, std::int32_t unitCode) {
    angle = angleAsRead;
    unit = unitCode;
    const double theta = radians();
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // For 90 degrees c is about 0 and s is 1, so the first two rows become (0, 1, 0, 0) and (-1,
    // 0, 0, 0).
    const double values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    transform.SetTRMatrix4x4(values);
}
