#pragma once
#include "qnworld/plugin/DynamicWorld.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorTypes.h"

// DynamicWorld::sensorData and sensorRGB, inline so that the coordinate hook
// compiles the tracks into every point's path rather than calling
// sensorData. They allocate nothing and write no log.
namespace qnworld::trackevaluation {

// Keeps the recorded-sample members of `world` for the track just evaluated.
inline void recordSample(DynamicWorld& world, const SensorExternBase& track) {
    world.scanTime = track.currentTime - world.trackSyncOffset;
    world.sampleIndex = track.currentIndex;
    const std::int32_t index = track.currentIndex;
    if (index < 0 || index >= track.sampleCount || track.samples[index] == nullptr ||
        (!track.matrixSamples() && track.samples[index]->getType() != qnworld::eSensorDataMatrix)) {
        return;
    }
    const auto* sample = static_cast<const SensorDataMatrix*>(track.samples[index]);
    if (sample->posX != qnworld::kSampleUnset) world.sampleX = sample->posX;
    if (sample->posY != qnworld::kSampleUnset) world.sampleY = sample->posY;
    if (sample->posZ != qnworld::kSampleUnset) world.sampleZ = sample->posZ;
    if (sample->angleZ != qnworld::kSampleUnset) world.sampleAngle = sample->angleZ;
    sample->transform.GetTRMatrix4x4(world.sampleMatrix);
    world.sampleTime = sample->time;
}

// DynamicWorld::sensorData.
inline void applyTracks(DynamicWorld& world, QNSLinebyline* reader, double& x, double& y,
                        double& z) {
    for (SensorExternBase* track : world.tracks) {
        track->evaluate(reader, x, y, z);
        if (world.recordSample) {
            recordSample(world, *track);
        }
    }
}

// DynamicWorld::sensorRGB.
inline void recolour(DynamicWorld& world, QNSLinebyline* reader, QNrgb& rgb) {
    for (SensorExternBase* track : world.tracks) {
        track->evaluateColour(reader, rgb);
    }
}

}  // namespace qnworld::trackevaluation
