#include "sensors/BindSensorFile.h"

#include <algorithm>

#include "qns/QNSLinebyline.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"
#include "sensors/SyncDataTime.h"

namespace sensorfile {
namespace {

// Samples merged in all, across every used sensor, may exceed twice the
// samples the file holds by this much. A file with one declaration per
// sensor merges each sample once, however long the recording; repeated
// declarations of one sensor merge its group again and would otherwise
// multiply the work.
constexpr std::int64_t kSamplesMergedAllowance = 2'000'000;

void fill(SensorExternBase& sensor, const Group<AngleSample>& group) {
    for (const AngleSample& s : group.samples) {
        auto sample = std::make_unique<SensorAngleAbs>();
        if (s.timed) {
            sample->time = s.time;
            sample->setAngle(s.angle, sensor.unit);
        }
        sensor.appendSample(sample.release());
    }
}

void fill(SensorExternBase& sensor, const Group<PositionSample>& group) {
    for (const PositionSample& s : group.samples) {
        auto sample = std::make_unique<SensorPosXYZ>();
        sample->time = s.time;
        sample->setPosition(s.x, s.y, s.z, sensor.unit);
        sensor.appendSample(sample.release());
    }
}

void fill(SensorExternBase& sensor, const Group<FlagSample>& group) {
    for (const FlagSample& s : group.samples) {
        auto sample = std::make_unique<SensorFlag>();
        sample->time = s.time;
        sample->flag = s.flag;
        sensor.appendSample(sample.release());
    }
}

// The samples of the group `sensor` reads; false when the file has no group
// of its id.
bool fillSamples(SensorExternBase& sensor, const Content& content, std::int64_t& merged,
                 bool& refused) {
    std::size_t count = 0;
    if (sensor.id == "AngleZ") {
        if (!content.angles.found) return false;
        count = content.angles.samples.size();
    } else if (sensor.id == "PosXYZ") {
        if (!content.positions.found) return false;
        count = content.positions.samples.size();
    } else {
        if (!content.flags.found) return false;
        count = content.flags.samples.size();
    }
    merged += static_cast<std::int64_t>(count);
    if (merged > 2 * content.sampleCount() + kSamplesMergedAllowance) {
        refused = true;
        return false;
    }
    sensor.reserveSamples(static_cast<std::int32_t>(count));
    if (sensor.id == "AngleZ") {
        fill(sensor, content.angles);
    } else if (sensor.id == "PosXYZ") {
        fill(sensor, content.positions);
    } else {
        fill(sensor, content.flags);
    }
    return true;
}

std::unique_ptr<SensorExternBase> declaredSensor(const Declaration& d,
                                                 const QNSLinebyline* reader) {
    auto sensor = std::make_unique<SensorExternBase>();
    sensor->id = d.id;
    sensor->resolution = d.resolution;
    sensor->unit = d.unit;
    sensor->use = d.use;
    if (d.hasSync) {
        sensor->syncName = d.syncName;
        sensor->syncHours = d.syncHours;
        sensor->syncMinutes = d.syncMinutes;
        sensor->syncSeconds = d.syncSeconds;
        if (d.syncName == "time") {
            sensor->syncOffset = SyncDataTime::clockOffset(reader->header, d.syncHours,
                                                           d.syncMinutes, d.syncSeconds);
        }
    }
    return sensor;
}

void markWindow(SensorExternBase& track, const Pps& pps) {
    for (std::int32_t i = 0; i < track.sampleCount; ++i) {
        auto* sample = static_cast<SensorDataMatrix*>(track.samples[i]);
        if (pps.start <= sample->time && sample->time <= pps.stop) {
            sample->flagState = 1;
            sample->show = pps.show;
        } else {
            sample->flagState = 0;
        }
    }
}

}  // namespace

Binding bind(const Content& content, QNSLinebyline* reader, BindObserver& observer) {
    Binding binding;
    auto combined = std::make_unique<SensorExternBase>();
    std::unique_ptr<SensorExternBase> firstUsed;
    std::int64_t merged = 0;

    for (const Declaration& d : content.sensors) {
        if (!d.known) {
            continue;
        }
        observer.logLine("Sensor " + d.id + " found => use = " + (d.use ? "true" : "false"));
        if (!d.use) {
            continue;
        }
        if (!d.hasSync) {
            observer.logLine("No sync info for sensor " + d.id);
        }
        std::unique_ptr<SensorExternBase> sensor = declaredSensor(d, reader);
        bool refused = false;
        fillSamples(*sensor, content, merged, refused);
        if (refused) {
            return Binding();
        }
        observer.sensorRead(*sensor);

        if (firstUsed == nullptr) {
            combined->reserveSamples(sensor->sampleCount + 1);
            for (std::int32_t i = 0; i < sensor->sampleCount; ++i) {
                auto sample = std::make_unique<SensorDataMatrix>();
                sample->merge(*sensor->samples[i]);
                combined->appendSample(sample.release());
            }
            sensor->freeSamples();
            firstUsed = std::move(sensor);
            continue;
        }
        const std::int32_t shared = std::min(sensor->sampleCount, combined->sampleCount);
        for (std::int32_t i = 0; i < shared; ++i) {
            static_cast<SensorDataMatrix*>(combined->samples[i])->merge(*sensor->samples[i]);
        }
        if (sensor->sampleCount > shared) {
            observer.logLine("Sensor " + d.id + ": " +
                             std::to_string(sensor->sampleCount - shared) + " samples beyond the " +
                             std::to_string(shared) + " of the combined track dropped");
        }
    }

    const Pps& pps = content.pps;
    if (pps.effective() && pps.useTime) {
        combined->setSync("time", reader, 0, 0, pps.start, true);
        binding.syncConfigured = true;
        binding.ppsRebased = true;
    } else if (firstUsed != nullptr) {
        combined->setSync(firstUsed->syncName, reader, firstUsed->syncHours, firstUsed->syncMinutes,
                          firstUsed->syncSeconds, false);
        binding.syncConfigured = true;
    }
    if (pps.effective()) {
        markWindow(*combined, pps);
    }
    binding.track = std::move(combined);
    return binding;
}

}  // namespace sensorfile
