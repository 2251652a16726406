#pragma once
#include "qnworld/qns/QNTRMatrix.h"
#include "sensors/SensorDataBase.h"

// A sample of an attitude sensor: the roll ("AngleX", about the scanner's x
// axis, the direction of travel) or the pitch ("AngleY", about its y axis).
// Read like SensorAngleAbs (the same elements and units); its transform is
// the rotation the angle stands for in the track's composed attitude
// (sensors/Attitude.h): a positive roll tips +y up, a positive pitch tips
// +x up.
class SensorAttitudeAngle : public SensorDataBase {
public:
    enum class Axis { eRoll, ePitch };

    explicit SensorAttitudeAngle(Axis about) : axis(about) {}

    // eSensorAngleX or eSensorAngleY.
    std::int32_t getType() const override;
    // Applies `transform`.
    bool applyToPoint(double& x, double& y, double& z) override;
    // Reads "data_angle"/"data:angle" attribute "value" into `angle` and
    // sets `transform`. Remembers `unit`.
    bool readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t kind) override;

    // angle = `angleAsRead` in `unitCode`; transform as readXml sets it.
    void setAngle(double angleAsRead, std::int32_t unitCode);

    // The angle in radians: converted from degrees when `unit` is degree.
    double radians() const;

    Axis axis;
    // As read, in `unit`.
    double angle = 0.0;
    QNTRMatrix transform;
    std::int32_t unit = 0;
};
