#include "sensors/SensorAngleAbs.h"

#include <cmath>

#include "common/Angles.h"
#include "sensorfile/SensorUnitNames.h"
#include "sensorfile/XmlValues.h"
#include "sensors/SensorTypes.h"

std::int32_t SensorAngleAbs::getType() const { return qnworld::eSensorAngleAbs; }

bool SensorAngleAbs::applyToPoint(double& x, double& y, double& z) {
    transform.World(x, y, z);
    return true;
}

double SensorAngleAbs::radians() const {
    return unit == qnworld::sensorfile::eUnitDegree ? angle * qnworld::kDegToRad : angle;
}

bool SensorAngleAbs::readXml(const TiXmlElement* element, std::int32_t unitCode, std::int32_t) {
    if (!readTime(qnworld::xmlvalue::child(element, "data_sync", "data:sync"))) {
        return false;
    }
    double read = angle;
    qnworld::xmlvalue::queryDouble(qnworld::xmlvalue::child(element, "data_angle", "data:angle"),
                                   "value", read);
    setAngle(read, unitCode);
    return true;
}

void SensorAngleAbs::setAngle(double angleAsRead, std::int32_t unitCode) {
    angle = angleAsRead;
    unit = unitCode;
    const double theta = radians();
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    transform.SetTRMatrix4x4(values);
}
