// DynamicWorld's per-point evaluation of its tracks (plugin/TrackEvaluation.h)
// and its reader of one data group.
#include <tinyxml.h>

#include <memory>

#include "plugin/TrackEvaluation.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "sensorfile/SensorKind.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorAttitudeAngle.h"
#include "sensors/SensorDataBase.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"
#include "sensors/SyncDataBase.h"

// The coordinate hook calls applyTracks directly and skips it when there are no tracks; this entry
// makes the same call without that test.
void DynamicWorld::sensorData(QNSLinebyline* lineReader, double& x, double& y, double& z) {
    qnworld::trackevaluation::applyTracks(*this, lineReader, x, y, z);
}

void DynamicWorld::sensorRGB(QNSLinebyline* lineReader, QNrgb& rgb) {
    qnworld::trackevaluation::recolour(*this, lineReader, rgb);
}

// Appends one sample to the sensor for each child element of the group, in file order. An unknown
// id is logged and leaves the sensor untouched; for a known one the group must not be null. The
// sensor's unit has to be set beforehand, as it is passed to every sample's readXml.
void DynamicWorld::getSensorData(TiXmlElement* group, const std::string& id,
                                 SensorExternBase* sensor) {
    using qnworld::sensorfile::SensorKind;
    const SensorKind kind = qnworld::sensorfile::sensorKind(id);
    if (kind == SensorKind::eUnknown) {
        printfLog("Unnown Sensor %s", id.c_str());
        return;
    }
    for (const TiXmlElement* element = group->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        std::unique_ptr<SensorDataBase> sample;
        switch (kind) {
            case SensorKind::ePosition:
                sample = std::make_unique<SensorPosXYZ>();
                break;
            case SensorKind::eFlag:
                sample = std::make_unique<SensorFlag>();
                break;
            case SensorKind::eRoll:
                sample = std::make_unique<SensorAttitudeAngle>(SensorAttitudeAngle::Axis::eRoll);
                break;
            case SensorKind::ePitch:
                sample = std::make_unique<SensorAttitudeAngle>(SensorAttitudeAngle::Axis::ePitch);
                break;
            case SensorKind::eAngle:
            // eUnknown has already returned above; it is listed so that the switch names it and
            // sample is never left null by it.
            case SensorKind::eUnknown:
                sample = std::make_unique<SensorAngleAbs>();
                break;
        }
        // A sample without time element stays in the track, time unset.
        sample->readXml(element, sensor->unit, 0);
        // Until this point the unique_ptr frees the sample if readXml throws; release then hands
        // the raw pointer to the track.
        sensor->appendSample(sample.release());
    }
}
