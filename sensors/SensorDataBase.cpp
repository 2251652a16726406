/*
 * Supplies the defaults shared by the sample classes, the time reading their readXml starts with,
 * and two numeric helpers that clamp before converting.
 */
#include "sensors/SensorDataBase.h"

#include <cmath>
#include <limits>

#include "sensorfile/SampleFields.h"
#include "sensorfile/XmlValues.h"

bool SensorDataBase::applyToPoint(double&, double&, double&) { return true; }

bool SensorDataBase::applyToColour(QNrgb&) { return true; }

bool SensorDataBase::spare() { return true; }

bool SensorDataBase::readTime(const TiXmlElement* syncElement) {
    if (syncElement == nullptr) {
        return false;
    }
    // A value that is no number still returns true and leaves the time as it was, -1.0 on a fresh
    // sample.
    qnworld::xmlvalue::queryDouble(syncElement, qnworld::sensorfile::kValueAttribute, time);
    return true;
}

namespace {

std::uint8_t scaledChannel(std::uint8_t channel, double scale) {
    const double v = channel * scale;
    // Bounding before the cast avoids an out-of-range conversion: 200 * 1.5 gives 255, 101 * 0.5
    // gives 50. NaN fails both comparisons and ends at 0.
    if (v >= 255.0) {
        return 255;
    }
    if (v > 0.0) {
        return static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
    }
    return 0;
}

}  // namespace

namespace qnworld {

void scaleColour(QNrgb& colour, double redScale, double greenScale, double blueScale) {
    colour.red = scaledChannel(colour.red, redScale);
    colour.green = scaledChannel(colour.green, greenScale);
    colour.blue = scaledChannel(colour.blue, blueScale);
}

float toFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -kMax) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

}  // namespace qnworld
