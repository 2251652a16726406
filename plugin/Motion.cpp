/*
 * Lets a host choose how poses are taken between track samples, set the sensor's mounting, and
 * read back what is in force. The interpolation settings live in the combined track, the last in
 * the world's list, and the mounting in the reader's registration. The coordinate hook applies
 * that registration before the tracks, so both shape the same point in turn.
 */
#include "qnworld/plugin/Motion.h"

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "sensors/Attitude.h"
#include "sensors/PoseSource.h"
#include "sensors/SensorExternBase.h"

namespace qnworld {
namespace {

SensorExternBase* combinedTrack(const DynamicWorld& world) {
    return world.tracks.empty() ? nullptr : world.tracks.back();
}

bool fileAsksLinear(const SensorExternBase& track) {
    return track.poseSource() != nullptr && track.poseSource()->motion().linear;
}

// The rule `mode` stands for on `track`.
bool wantsLinear(const SensorExternBase& track, PoseInterpolation mode) {
    return mode == PoseInterpolation::eLinear ||
           (mode == PoseInterpolation::eAsFile && fileAsksLinear(track));
}

}  // namespace

// Without a track there is nothing to interpolate, so a request for eLinear fails and other modes
// count as met. Otherwise the track itself decides the result.
bool setPoseInterpolation(DynamicWorld& world, PoseInterpolation mode, double gapBoundSeconds) {
    SensorExternBase* track = combinedTrack(world);
    if (track == nullptr) return mode != PoseInterpolation::eLinear;
    return track->interpolatePoses(wantsLinear(*track, mode), gapBoundSeconds);
}

void mountingMatrix(const Mounting& mounting, double values16[16]) {
    double r[9];
    attitude::rotation({mounting.yaw, mounting.pitch, mounting.roll}, r);
    // Row-major layout: the rotation fills the left 3x3 and the lever arm the fourth column, so a
    // leverX of 0.1 lands in element 3.
    const double values[16] = {r[0], r[1], r[2], mounting.leverX, r[3], r[4], r[5], mounting.leverY,
                               r[6], r[7], r[8], mounting.leverZ, 0.0,  0.0,  0.0,  1.0};
    for (int i = 0; i < 16; ++i) values16[i] = values[i];
}

bool setMounting(DynamicWorld& world, const Mounting& mounting) {
    if (world.reader == nullptr) return false;
    double values[16];
    mountingMatrix(mounting, values);
    // Replaces the whole registration instead of adding to it, so calling this twice does not
    // accumulate.
    world.reader->registration.SetTRMatrix4x4(values);
    return true;
}

MotionSummary summariseMotion(const DynamicWorld& world) {
    MotionSummary summary;
    if (world.reader != nullptr) world.reader->registration.GetTRMatrix4x4(summary.registration);
    const SensorExternBase* track = combinedTrack(world);
    if (track == nullptr) return summary;
    // What the file asks for is reported apart from what is active, since setPoseInterpolation can
    // override the file.
    if (const PoseSource* source = track->poseSource().get()) {
        const FileMotion& motion = source->motion();
        summary.fileMode = motion.linear ? PoseInterpolation::eLinear : PoseInterpolation::eNearest;
        summary.heading = motion.heading;
        summary.roll = motion.roll;
        summary.pitch = motion.pitch;
    }
    const PoseInterpolator& interpolator = track->poseInterpolator();
    // True when linear poses were asked for but the interpolator is not active; mode and the gap
    // figures then keep their defaults.
    summary.interpolationFallsBack = track->interpolationAsked() && !interpolator.active();
    if (interpolator.active()) {
        summary.mode = PoseInterpolation::eLinear;
        summary.medianInterval = interpolator.store()->medianInterval();
        summary.gapBound = interpolator.gapBound();
        summary.pointsInGap = interpolator.pointsInGap();
    }
    return summary;
}

}  // namespace qnworld
