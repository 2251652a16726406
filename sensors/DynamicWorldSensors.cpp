// DynamicWorld's per-point evaluation of its tracks. Runs for every point:
// allocates nothing and writes no log.
#include "plugin/DynamicWorld.h"
#include "sensors/SensorDataBase.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SyncDataBase.h"

// x, y and z pass by reference through the tracks in order, so each track starts from the values
// the one before it left. When recordSample is set, the last track's scanTime and sampleIndex
// remain.
void DynamicWorld::sensorData(QNSLinebyline* lineReader, double& x, double& y, double& z) {
    for (SensorExternBase* track : tracks) {
        track->evaluate(lineReader, x, y, z);
        if (!recordSample) {
            continue;
        }
        scanTime = track->currentTime - trackSyncOffset;
        sampleIndex = track->currentIndex;
        const std::int32_t index = track->currentIndex;
        // These tests guard the array access and the static_cast below. A track that fails them
        // leaves the earlier sample values in place.
        if (index < 0 || index >= track->sampleCount || track->samples[index] == nullptr ||
            track->samples[index]->getType() != eSensorDataMatrix) {
            continue;
        }
        const auto* sample = static_cast<const SensorDataMatrix*>(track->samples[index]);
        // An unset component keeps its previous value, so the recorded position can combine
        // several samples.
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
        // Checked first because sync is dereferenced to get the time.
        if (!track->use || track->sync == nullptr) {
            continue;
        }
        if (SensorDataBase* sample = track->locate(track->sync->getTime(lineReader))) {
            sample->applyToColour(rgb);
        }
    }
}
