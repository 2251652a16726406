/*
 * Reads an integer flag with its time and recolours a point only when that flag is exactly 1.
 */
#include "sensors/SensorFlag.h"

#include "sensors/SensorTypes.h"
#include "sensors/XmlValues.h"

std::int32_t SensorFlag::getType() const { return eSensorFlag; }

bool SensorFlag::applyToColour(QNrgb& colour) {
    if (flag == 1) {
        scaleColour(colour, redScale, greenScale, blueScale);
    }
    return true;
}

bool SensorFlag::readXml(const TiXmlElement* element, std::int32_t, std::int32_t) {
    if (!readTime(xmlvalue::child(element, "data_sync", "data:sync"))) {
        return false;
    }
    // Without a readable number a fresh sample keeps -1, which leaves colours unchanged.
    xmlvalue::queryInt(xmlvalue::child(element, "data_flag", "data:flag"), "value", flag);
    return true;
}
