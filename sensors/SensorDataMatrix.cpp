/*
 * Builds a combined sample's rigid transformation in two ways: straight from an XML element, or by
 * folding in separately read angle, position and flag samples one at a time. Both paths settle the
 * time first and give up before touching the transformation when that fails. Merges into one
 * object accumulate, so angle and position may arrive in either order.
 */
#include "sensors/SensorDataMatrix.h"

#include "sensorfile/SampleFields.h"
#include "sensorfile/XmlSampleSource.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"

std::int32_t SensorDataMatrix::getType() const { return qnworld::eSensorDataMatrix; }

bool SensorDataMatrix::readXml(const TiXmlElement* element, std::int32_t unit, std::int32_t kind) {
    using qnworld::sensorfile::inBaseUnit;
    using qnworld::sensorfile::sampleFields;
    using qnworld::sensorfile::SensorKind;
    using qnworld::sensorfile::XmlSampleSource;
    const XmlSampleSource source{element, XmlSampleSource::Spellings::eColonOnly};
    if (!readTime(source.field(qnworld::sensorfile::kTimeField))) {
        return false;
    }
    if (kind == qnworld::eSensorAngleAbs) {
        qnworld::sensorfile::AngleSample read;
        qnworld::sensorfile::readValues<SensorKind::eAngle>(source, read);
        transform.SetRotate(0, 0, 1,
                            inBaseUnit(sampleFields<SensorKind::eAngle>().unit, unit, read.angle));
    } else if (kind == qnworld::eSensorPosXYZ) {
        qnworld::sensorfile::PositionSample read;
        qnworld::sensorfile::readValues<SensorKind::ePosition>(source, read);
        constexpr auto rule = sampleFields<SensorKind::ePosition>().unit;
        transform.x = inBaseUnit(rule, unit, read.x);
        transform.y = inBaseUnit(rule, unit, read.y);
        transform.z = inBaseUnit(rule, unit, read.z);
        transform.CalcTR();
    }
    return true;
}

bool SensorDataMatrix::merge(const SensorDataBase& source) {
    // An object whose time is -1.0 adopts the first source's time, say 12.5; a later source at
    // 12.75 is then refused before any member changes, while another at 12.5 is folded in.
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
            // The matrix is saved before CalcTR() runs, because its rotation has to survive the
            // change of position. From the rebuilt matrix just entries 3, 7 and 11, the
            // translation column in row-major order, are copied into the saved one, which then
            // goes back into the transform.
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
