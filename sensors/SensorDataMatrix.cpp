#include "sensors/SensorDataMatrix.h"

#include "common/Angles.h"
#include "sensorfile/SensorUnitNames.h"
#include "sensorfile/XmlValues.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"

std::int32_t SensorDataMatrix::getType() const { return qnworld::eSensorDataMatrix; }

bool SensorDataMatrix::readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t kind) {
    if (!readTime(qnworld::xmlvalue::child(element, "data:sync"))) {
        return false;
    }
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    if (kind == qnworld::eSensorAngleAbs) {
        qnworld::xmlvalue::queryDouble(qnworld::xmlvalue::child(element, "data:angle"), "value", a);
        if (unit == qnworld::sensorfile::eUnitDegree) {
            a *= qnworld::kDegToRad;
        }
        transform.SetRotate(0, 0, 1, a);
    } else if (kind == qnworld::eSensorPosXYZ) {
        qnworld::xmlvalue::queryDouble(qnworld::xmlvalue::child(element, "data:x"), "value", a);
        qnworld::xmlvalue::queryDouble(qnworld::xmlvalue::child(element, "data:y"), "value", b);
        qnworld::xmlvalue::queryDouble(qnworld::xmlvalue::child(element, "data:z"), "value", c);
        const double divisor = qnworld::sensorfile::positionDivisor(unit);
        transform.x = a / divisor;
        transform.y = b / divisor;
        transform.z = c / divisor;
        transform.CalcTR();
    }
    return true;
}

bool SensorDataMatrix::merge(const SensorDataBase& source) {
    if (time == -1.0) {
        time = source.time;
    } else if (time != source.time) {
        return false;
    }
    switch (source.getType()) {
        case qnworld::eSensorAngleAbs: {
            const auto& angleSample = static_cast<const SensorAngleAbs&>(source);
            angleZ = qnworld::toFloat(angleSample.angle);
            transform.SetRotate(0, 0, 1, angleSample.radians());
            break;
        }
        case qnworld::eSensorPosXYZ: {
            const auto& position = static_cast<const SensorPosXYZ&>(source);
            posX = qnworld::toFloat(position.x);
            posY = qnworld::toFloat(position.y);
            posZ = qnworld::toFloat(position.z);
            double kept[16];
            transform.GetTRMatrix4x4(kept);
            transform.x = position.x;
            transform.y = position.y;
            transform.z = position.z;
            transform.CalcTR();
            double rebuilt[16];
            transform.GetTRMatrix4x4(rebuilt);
            kept[3] = rebuilt[3];
            kept[7] = rebuilt[7];
            kept[11] = rebuilt[11];
            transform.SetTRMatrix4x4(kept);
            break;
        }
        case qnworld::eSensorFlag:
            flagState = static_cast<const SensorFlag&>(source).flag;
            break;
        default:
            break;
    }
    return true;
}
