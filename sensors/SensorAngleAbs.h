#pragma once
#include "qnworld/qns/QNTRMatrix.h"
#include "sensors/SensorDataBase.h"

// An absolute angle about the vertical (z) axis.
class SensorAngleAbs : public SensorDataBase {
public:
    std::int32_t getType() const override;
    // Applies `transform`.
    bool applyToPoint(double& x, double& y, double& z) override;
    // Reads "data_angle"/"data:angle" attribute "value" into `angle` and
    // sets `transform` to the rotation by radians() about z, rows
    // (cos, sin, 0, 0), (-sin, cos, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1).
    // Remembers `unit`.
    bool readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t kind) override;

    // angle = `angleAsRead` in `unitCode`; transform as readXml sets it.
    void setAngle(double angleAsRead, std::int32_t unitCode);

    // The angle in radians: `angle` converted from degrees when `unit` is
    // degree, else `angle` as it is.
    double radians() const;

    // As read, in `unit`.
    double angle = 0.0;
    QNTRMatrix transform;
    // The SensorUnit `angle` is in; set by readXml, 0 (radians) until then.
    std::int32_t unit = 0;
};
