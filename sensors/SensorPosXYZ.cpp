/*
 * Holds a position offset that is converted to metres on the way in, so that applying it is a
 * plain addition. readXml gathers the three coordinates and hands them to setPosition, the one
 * place where units are applied.
 */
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
    // The time comes first, so an element without one returns before any coordinate is touched.
    if (!readTime(xmlvalue::child(element, "data_sync", "data:sync"))) {
        return false;
    }
    double xRead = x;
    double yRead = y;
    double zRead = z;
    xmlvalue::queryDouble(xmlvalue::child(element, "data_x", "data:x"), "value", xRead);
    xmlvalue::queryDouble(xmlvalue::child(element, "data_y", "data:y"), "value", yRead);
    xmlvalue::queryDouble(xmlvalue::child(element, "data_z", "data:z"), "value", zRead);
    setPosition(xRead, yRead, zRead, unit);
    return true;
}

void SensorPosXYZ::setPosition(double xRead, double yRead, double zRead, std::int32_t unit) {
    // 250 in centimetres is divided by 100 and stored as 2.5.
    const double divisor = positionDivisor(unit);
    x = xRead / divisor;
    y = yRead / divisor;
    z = zRead / divisor;
}
