#include "sensors/SensorFlag.h"

#include "sensorfile/XmlValues.h"
#include "sensors/SensorTypes.h"

std::int32_t SensorFlag::getType() const { return qnworld::eSensorFlag; }

bool SensorFlag::applyToColour(QNrgb& colour) {
    if (flag == 1) {
        qnworld::scaleColour(colour, redScale, greenScale, blueScale);
    }
    return true;
}

bool SensorFlag::readXml(const TiXmlElement* element, std::int32_t, std::int32_t) {
    if (!readTime(qnworld::xmlvalue::child(element, "data_sync", "data:sync"))) {
        return false;
    }
    qnworld::xmlvalue::queryInt(qnworld::xmlvalue::child(element, "data_flag", "data:flag"),
                                "value", flag);
    return true;
}
