#pragma once
#include <cstdint>

#include "qnworld/qns/QNrgb.h"

class TiXmlElement;

// A time-stamped sample of an external sensor. The virtual operations keep
// this slot order: getType, applyToPoint, applyToColour, spare, readXml.
// A class that does not implement one of applyToPoint, applyToColour or
// spare changes nothing there and returns true.
class SensorDataBase {
public:
    SensorDataBase() = default;
    SensorDataBase(const SensorDataBase&) = delete;
    SensorDataBase& operator=(const SensorDataBase&) = delete;

    // The class's SensorDataType code.
    virtual std::int32_t getType() const = 0;
    // Changes the point (metres) in place. Always true.
    virtual bool applyToPoint(double& x, double& y, double& z);
    // Changes the colour in place. Always true.
    virtual bool applyToColour(QNrgb& colour);
    // Nothing calls it. Always true.
    virtual bool spare();
    // Reads the sample from one sample element of the sensor position file:
    // its time from "data_sync"/"data:sync" attribute "value", then the
    // class's own values. `unit` is the sensor's SensorUnit, `kind` a
    // SensorDataType code (only SensorDataMatrix looks at it). False, and
    // the sample unchanged, when the element has no time element. Missing
    // elements or attributes, and attribute values that are no numbers,
    // leave their targets as they were; numbers are read independently of
    // the process locale.
    virtual bool readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t kind) = 0;
    // Declared after the five operations so that they keep the first slots.
    virtual ~SensorDataBase() = default;

    // Seconds in the track's time base; -1.0 = unset.
    double time = -1.0;
    std::int32_t extraValue = -1;
    // Whether the sample's colour effect is shown (read by SensorDataMatrix).
    bool show = false;

protected:
    // The first step of every readXml: false when `syncElement` (the
    // sample's time element) is null, else its attribute "value" read into
    // `time` by the attribute rules above and true.
    bool readTime(const TiXmlElement* syncElement);
};

namespace qnworld {

// Multiplies each channel by its scale, truncating toward zero; results of
// 255 and more give 255, results below 0 (or NaN) give 0.
void scaleColour(QNrgb& colour, double redScale, double greenScale, double blueScale);

// `value` in single precision; values beyond float's range become +-inf
// rather than undefined, NaN stays NaN.
float toFloat(double value);

}  // namespace qnworld
