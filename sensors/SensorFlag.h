#pragma once
#include "sensors/SensorDataBase.h"

// A flag; 1 marks the points it applies to.
class SensorFlag : public SensorDataBase {
public:
    std::int32_t getType() const override;
    // When `flag` is 1 (whatever `show` says), scales the channels by the
    // three scales (scaleColour): the red channel stays, green and blue go.
    bool applyToColour(QNrgb& colour) override;
    // Reads "data_flag"/"data:flag" attribute "value" as an integer; the
    // unit plays no part.
    bool readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t kind) override;

    std::int32_t flag = -1;
    double redScale = 1.0;
    double greenScale = 0.0;
    double blueScale = 0.0;
};
