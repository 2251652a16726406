#include "sensors/SensorAngleAbs.h"

#include <cmath>

#include "sensorfile/SampleFields.h"
#include "sensorfile/XmlSampleSource.h"
#include "sensors/SensorTypes.h"

std::int32_t SensorAngleAbs::getType() const { return qnworld::eSensorAngleAbs; }

bool SensorAngleAbs::applyToPoint(double& x, double& y, double& z) {
    transform.World(x, y, z);
    return true;
}

double SensorAngleAbs::radians() const {
    using qnworld::sensorfile::SensorKind;
    return qnworld::sensorfile::inBaseUnit(
        qnworld::sensorfile::sampleFields<SensorKind::eAngle>().unit, unit, angle);
}

bool SensorAngleAbs::readXml(const TiXmlElement* element, std::int32_t unitCode, std::int32_t) {
    using qnworld::sensorfile::SensorKind;
    const qnworld::sensorfile::XmlSampleSource source{element};
    if (!readTime(source.field(qnworld::sensorfile::kTimeField))) {
        return false;
    }
    qnworld::sensorfile::AngleSample read;
    read.angle = angle;
    qnworld::sensorfile::readValues<SensorKind::eAngle>(source, read);
    setAngle(read.angle, unitCode);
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
