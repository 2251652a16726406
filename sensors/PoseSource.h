#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "sensors/PoseStore.h"

class SensorDataBase;

// What a sensor position file says of the platform's motion, kept with
// its combined track: whether it asks for poses interpolated between
// samples, which attitude sensors it folded in, and the pose store of the
// track's samples, made the first time a track interpolates. Shared by
// every track bound from one parse (they read the same samples), so the
// store is made once for all of them, from whichever thread asks first.
namespace qnworld {

struct FileMotion {
    // The file's "interpolation" element says "linear".
    bool linear = false;
    // Used sensors whose samples were folded into the combined track.
    bool heading = false;  // AngleZ
    bool roll = false;     // AngleX
    bool pitch = false;    // AngleY
};

class PoseSource {
public:
    explicit PoseSource(const FileMotion& motion) : motion_(motion) {}
    PoseSource(const PoseSource&) = delete;
    PoseSource& operator=(const PoseSource&) = delete;

    const FileMotion& motion() const { return motion_; }

    // The pose store of `samples` (the combined track's, the same at every
    // call), made at the first call; null when they do not interpolate
    // (PoseStore::build). Allocation failures propagate, and a later call
    // tries again.
    std::shared_ptr<const PoseStore> store(const SensorDataBase* const* samples,
                                           std::int32_t count) const {
        std::call_once(made_, [&] { store_ = PoseStore::build(samples, count); });
        return store_;
    }

private:
    FileMotion motion_;
    mutable std::once_flag made_;
    mutable std::shared_ptr<const PoseStore> store_;
};

}  // namespace qnworld
