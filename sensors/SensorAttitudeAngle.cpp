/*
 * Turns a roll or pitch angle into a rotation matrix that applyToPoint applies. The axis given at
 * construction decides both the reported type code and which angle is passed to the attitude code.
 * Reading stops before setAngle when the sample has no time element, so the earlier angle and
 * transform survive.
 */
#include "sensors/SensorAttitudeAngle.h"

#include "sensors/AngleSampleXml.h"
#include "sensors/Attitude.h"
#include "sensors/SensorTypes.h"

std::int32_t SensorAttitudeAngle::getType() const {
    return axis == Axis::eRoll ? qnworld::eSensorAngleX : qnworld::eSensorAngleY;
}

bool SensorAttitudeAngle::applyToPoint(double& x, double& y, double& z) {
    transform.World(x, y, z);
    return true;
}

double SensorAttitudeAngle::radians() const { return qnworld::angleRadians(angle, unit); }

bool SensorAttitudeAngle::readXml(const TiXmlElement* element, std::int32_t unitCode,
                                  std::int32_t) {
    const qnworld::sensorfile::XmlSampleSource source{element};
    if (!readTime(source.field(qnworld::sensorfile::kTimeField))) {
        return false;
    }
    setAngle(qnworld::angleOf(source, angle), unitCode);
    return true;
}

void SensorAttitudeAngle::setAngle(double angleAsRead, std::int32_t unitCode) {
    angle = angleAsRead;
    unit = unitCode;
    // Converts from the fields just stored, so angle and unit must be assigned first.
    const double theta = radians();
    double rotation[9];
    if (axis == Axis::eRoll) {
        qnworld::attitude::rotation({0.0, 0.0, theta}, rotation);
    } else {
        qnworld::attitude::rotation({0.0, theta, 0.0}, rotation);
    }
    // Widens the 3x3 rotation to 4x4 with zero translation, so points turn about the origin.
    const double values[16] = {
        rotation[0], rotation[1], rotation[2], 0, rotation[3], rotation[4], rotation[5], 0,
        rotation[6], rotation[7], rotation[8], 0, 0,           0,           0,           1};
    transform.SetTRMatrix4x4(values);
}
