#include "sensors/SensorPosXYZ.h"

#include "sensors/SensorTypes.h"
#include "sensors/XmlValues.h"

std::int32_t SensorPosXYZ::getType() const { return eSensorPosXYZ; }

bool SensorPosXYZ::applyToPoint(double& px, double& py, double& pz) {
    px += x;
    py += y;
    pz += z;
    return true;
}

bool SensorPosXYZ::readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t) {
    if (!readTime(xmlvalue::child(element, "data_sync", "data:sync"))) {
        return false;
    }
    xmlvalue::queryDouble(xmlvalue::child(element, "data_x", "data:x"), "value", x);
    xmlvalue::queryDouble(xmlvalue::child(element, "data_y", "data:y"), "value", y);
    xmlvalue::queryDouble(xmlvalue::child(element, "data_z", "data:z"), "value", z);
    const double divisor = positionDivisor(unit);
    x /= divisor;
    y /= divisor;
    z /= divisor;
    return true;
}
