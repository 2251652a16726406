#include "sensors/SensorPosXYZ.h"

#include "sensorfile/SensorUnitNames.h"
#include "sensorfile/XmlValues.h"
#include "sensors/SensorTypes.h"

std::int32_t SensorPosXYZ::getType() const { return qnworld::eSensorPosXYZ; }

bool SensorPosXYZ::applyToPoint(double& px, double& py, double& pz) {
    px += x;
    py += y;
    pz += z;
    return true;
}

bool SensorPosXYZ::readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t) {
    if (!readTime(qnworld::xmlvalue::child(element, "data_sync", "data:sync"))) {
        return false;
    }
    double xRead = x;
    double yRead = y;
    double zRead = z;
    qnworld::xmlvalue::queryDouble(qnworld::xmlvalue::child(element, "data_x", "data:x"), "value",
                                   xRead);
    qnworld::xmlvalue::queryDouble(qnworld::xmlvalue::child(element, "data_y", "data:y"), "value",
                                   yRead);
    qnworld::xmlvalue::queryDouble(qnworld::xmlvalue::child(element, "data_z", "data:z"), "value",
                                   zRead);
    setPosition(xRead, yRead, zRead, unit);
    return true;
}

void SensorPosXYZ::setPosition(double xRead, double yRead, double zRead, std::int32_t unit) {
    const double divisor = qnworld::sensorfile::positionDivisor(unit);
    x = xRead / divisor;
    y = yRead / divisor;
    z = zRead / divisor;
}
