#pragma once
#include "qnworld/qns/QNTRMatrix.h"
#include "sensors/SensorDataBase.h"
#include "sensors/SensorTypes.h"

// A sample of the combined track: the angle, position and flag samples of
// one index folded into a rigid transformation and a flag state.
//
// Final, and the two apply operations inline, so that a track that knows
// its samples to be of this class applies them without a virtual call.
class SensorDataMatrix final : public SensorDataBase {
public:
    std::int32_t getType() const override;
    // Applies `transform`.
    bool applyToPoint(double& x, double& y, double& z) override {
        transform.World(x, y, z);
        return true;
    }
    // Only when `show` is true and `flagState` is 1: scales the channels by
    // the three scales (scaleColour).
    bool applyToColour(QNrgb& colour) override {
        if (show && flagState == 1) {
            qnworld::scaleColour(colour, redScale, greenScale, blueScale);
        }
        return true;
    }
    // Knows "data:sync" only. Kind 1: "data:angle" (degrees converted) as a
    // rotation about z; kind 2: "data:x", "data:y", "data:z" (millimetres,
    // centimetres scaled) as the translation; other kinds read only the time.
    bool readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t kind) override;

    // Folds `source` in. When `time` is unset (-1.0) it takes the source's
    // time; otherwise the times must be equal (exactly; NaN never is), else
    // false and nothing changes. Then by the source's type:
    // - SensorAngleAbs: angleZ = its angle as read; the rotation becomes the
    //   one of its radians() about z, so this sample turns a point exactly
    //   as the angle sample's own transform (degree samples converted);
    //   the translation is kept;
    // - SensorPosXYZ: posX/Y/Z = its x, y, z; the translation is replaced,
    //   the rotation kept;
    // - SensorFlag: flagState = its flag;
    // - anything else: only the time rule.
    bool merge(const SensorDataBase& source);

    QNTRMatrix transform;
    std::int32_t flagState = 0;
    double redScale = 1.0;
    double greenScale = 0.0;
    double blueScale = 0.0;
    // Last values merged, single precision; kSampleUnset until then.
    float posX = qnworld::kSampleUnset;
    float posY = qnworld::kSampleUnset;
    float posZ = qnworld::kSampleUnset;
    float angleZ = qnworld::kSampleUnset;
};
