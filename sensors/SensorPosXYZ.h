#pragma once
#include "sensors/SensorDataBase.h"

// A position offset, metres.
class SensorPosXYZ : public SensorDataBase {
public:
    std::int32_t getType() const override;
    // Adds x, y, z to the point.
    bool applyToPoint(double& px, double& py, double& pz) override;
    // Reads "data_x"/"data:x", "data_y"/"data:y", "data_z"/"data:z"
    // attribute "value"; millimetres are divided by 1000 and centimetres by
    // 100, every other unit is taken as metres.
    bool readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t kind) override;
    // x, y, z = the values read in `unit`, scaled as readXml scales them.
    void setPosition(double xRead, double yRead, double zRead, std::int32_t unit);

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
