// DynamicWorld's per-point evaluation of its tracks, which runs for every
// point (allocates nothing and writes no log), and its reader of one data
// group.
#include <tinyxml.h>

#include <memory>

#include "qnworld/plugin/DynamicWorld.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorDataBase.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"
#include "sensors/SyncDataBase.h"

void DynamicWorld::sensorData(QNSLinebyline* lineReader, double& x, double& y, double& z) {
    for (SensorExternBase* track : tracks) {
        track->evaluate(lineReader, x, y, z);
        if (!recordSample) {
            continue;
        }
        scanTime = track->currentTime - trackSyncOffset;
        sampleIndex = track->currentIndex;
        const std::int32_t index = track->currentIndex;
        if (index < 0 || index >= track->sampleCount || track->samples[index] == nullptr ||
            track->samples[index]->getType() != eSensorDataMatrix) {
            continue;
        }
        const auto* sample = static_cast<const SensorDataMatrix*>(track->samples[index]);
        if (sample->posX != kSampleUnset) sampleX = sample->posX;
        if (sample->posY != kSampleUnset) sampleY = sample->posY;
        if (sample->posZ != kSampleUnset) sampleZ = sample->posZ;
        if (sample->angleZ != kSampleUnset) sampleAngle = sample->angleZ;
        sample->transform.GetTRMatrix4x4(sampleMatrix);
        sampleTime = sample->time;
    }
}

void DynamicWorld::sensorRGB(QNSLinebyline* lineReader, QNrgb& rgb) {
    for (SensorExternBase* track : tracks) {
        if (!track->use || track->sync == nullptr) {
            continue;
        }
        if (SensorDataBase* sample = track->locate(track->sync->getTime(lineReader))) {
            sample->applyToColour(rgb);
        }
    }
}

void DynamicWorld::getSensorData(TiXmlElement* group, const std::string& id,
                                 SensorExternBase* sensor) {
    enum class Kind { ePosition, eFlag, eAngle };
    Kind kind;
    if (id == "PosXYZ") {
        kind = Kind::ePosition;
    } else if (id == "Flag") {
        kind = Kind::eFlag;
    } else if (id == "AngleZ") {
        kind = Kind::eAngle;
    } else {
        printfLog("Unnown Sensor %s", id.c_str());
        return;
    }
    for (const TiXmlElement* element = group->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        std::unique_ptr<SensorDataBase> sample;
        switch (kind) {
            case Kind::ePosition:
                sample = std::make_unique<SensorPosXYZ>();
                break;
            case Kind::eFlag:
                sample = std::make_unique<SensorFlag>();
                break;
            case Kind::eAngle:
                sample = std::make_unique<SensorAngleAbs>();
                break;
        }
        // A sample without time element stays in the track, time unset.
        sample->readXml(element, sensor->unit, 0);
        sensor->appendSample(sample.release());
    }
}
