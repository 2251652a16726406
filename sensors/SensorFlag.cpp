/*
 * Implements the flag sample: reading stores an integer from the XML element, and colouring
 * rescales a point's channels when that integer is 1.
 */
#include "sensors/SensorFlag.h"

#include "sensorfile/SampleFields.h"
#include "sensorfile/XmlSampleSource.h"
#include "sensors/SensorTypes.h"

std::int32_t SensorFlag::getType() const { return qnworld::eSensorFlag; }

bool SensorFlag::applyToColour(QNrgb& colour) {
    if (flag == 1) {
        qnworld::scaleColour(colour, redScale, greenScale, blueScale);
    }
    return true;
}

bool SensorFlag::readXml(const TiXmlElement* element, std::int32_t, std::int32_t) {
    using qnworld::sensorfile::SensorKind;
    const qnworld::sensorfile::XmlSampleSource source{element};
    if (!readTime(source.field(qnworld::sensorfile::kTimeField))) {
        return false;
    }
    qnworld::sensorfile::FlagSample read;
    // Seeded with the present flag, so a value that readValues() leaves alone stays as it was.
    read.flag = flag;
    qnworld::sensorfile::readValues<SensorKind::eFlag>(source, read);
    flag = read.flag;
    return true;
}
