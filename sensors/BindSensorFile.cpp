#include "sensors/BindSensorFile.h"

#include <algorithm>
#include <cmath>

#include "qnworld/qns/QNSLinebyline.h"
#include "sensorfile/TimingFaults.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"
#include "sensors/SyncDataTime.h"

namespace qnworld::sensorfile {
namespace {

// Samples merged in all, across every used sensor, may exceed twice the
// samples the file holds by this much. A file with one declaration per
// sensor merges each sample once, however long the recording; repeated
// declarations of one sensor merge its group again and would otherwise
// multiply the work.
constexpr std::int64_t kSamplesMergedAllowance = 2'000'000;

// The sample of `group` at `index` as the sample class of its sensor reads
// it, in the sensor's `unit`.
void sampleAt(const Group<AngleSample>& group, std::size_t index, std::int32_t unit,
              SensorAngleAbs& sample) {
    const AngleSample& s = group.samples[index];
    if (s.timed) {
        sample.time = s.time;
        sample.setAngle(s.angle, unit);
    }
}

void sampleAt(const Group<PositionSample>& group, std::size_t index, std::int32_t unit,
              SensorPosXYZ& sample) {
    const PositionSample& s = group.samples[index];
    sample.time = s.time;
    sample.setPosition(s.x, s.y, s.z, unit);
}

void sampleAt(const Group<FlagSample>& group, std::size_t index, std::int32_t, SensorFlag& sample) {
    const FlagSample& s = group.samples[index];
    sample.time = s.time;
    sample.flag = s.flag;
}

// Calls `use` with each sample of the group, in order, as a sample object
// that lives for the call only.
template <class Class, class Sample, class Use>
void forEachSample(const Group<Sample>& group, std::int32_t unit, Use use) {
    for (std::size_t i = 0; i < group.samples.size(); ++i) {
        Class sample;
        sampleAt(group, i, unit, sample);
        use(static_cast<const SensorDataBase&>(sample));
    }
}

template <class Use>
void forEachSample(const Content& content, const std::string& id, std::int32_t unit, Use use) {
    if (id == "AngleZ") {
        forEachSample<SensorAngleAbs>(content.angles, unit, use);
    } else if (id == "PosXYZ") {
        forEachSample<SensorPosXYZ>(content.positions, unit, use);
    } else {
        forEachSample<SensorFlag>(content.flags, unit, use);
    }
}

// Samples of the group the sensor `id` reads; -1 when the file has none.
std::int64_t groupSize(const Content& content, const std::string& id) {
    if (id == "AngleZ") {
        return content.angles.found ? static_cast<std::int64_t>(content.angles.samples.size()) : -1;
    }
    if (id == "PosXYZ") {
        return content.positions.found ? static_cast<std::int64_t>(content.positions.samples.size())
                                       : -1;
    }
    return content.flags.found ? static_cast<std::int64_t>(content.flags.samples.size()) : -1;
}

// The sensor's samples as objects of its class, for the observer.
void fillSamples(SensorExternBase& sensor, const Content& content, std::int32_t count) {
    sensor.reserveSamples(count);
    if (sensor.id == "AngleZ") {
        for (std::size_t i = 0; i < content.angles.samples.size(); ++i) {
            auto sample = std::make_unique<SensorAngleAbs>();
            sampleAt(content.angles, i, sensor.unit, *sample);
            sensor.appendSample(sample.release());
        }
    } else if (sensor.id == "PosXYZ") {
        for (std::size_t i = 0; i < content.positions.samples.size(); ++i) {
            auto sample = std::make_unique<SensorPosXYZ>();
            sampleAt(content.positions, i, sensor.unit, *sample);
            sensor.appendSample(sample.release());
        }
    } else {
        for (std::size_t i = 0; i < content.flags.samples.size(); ++i) {
            auto sample = std::make_unique<SensorFlag>();
            sampleAt(content.flags, i, sensor.unit, *sample);
            sensor.appendSample(sample.release());
        }
    }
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

GroupTiming groupTiming(const Content& content, const std::string& id) {
    if (id == "AngleZ") return timingOf(content.angles);
    if (id == "PosXYZ") return timingOf(content.positions);
    return timingOf(content.flags);
}

// Logs and counts the timing faults of a used sensor: its clock, and its
// data group unless an earlier used sensor read the same one.
void checkTiming(const Declaration& d, const Content& content, bool groupCounted,
                 TimingFaults& faults, BindObserver& observer) {
    if (d.hasSync && d.syncName == "time" && !std::isfinite(d.syncSeconds)) {
        ++faults.clocksNotFinite;
        observer.logLine("Warning: sensor " + d.id +
                         ": the seconds of its clock are not a finite number");
    }
    if (groupCounted) return;
    const GroupTiming timing = groupTiming(content, d.id);
    faults.timesNotFinite += timing.notFinite;
    faults.timesOutOfOrder += timing.outOfOrder;
    if (timing.notFinite > 0) {
        observer.logLine(
            "Warning: sensor " + d.id +
            ": sample times that are not finite numbers: " + std::to_string(timing.notFinite));
    }
    if (timing.outOfOrder > 0) {
        observer.logLine(
            "Warning: sensor " + d.id +
            ": sample times earlier than the one before: " + std::to_string(timing.outOfOrder));
    }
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
    TimingFaults faults;
    bool angleCounted = false;
    bool positionCounted = false;
    bool flagCounted = false;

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
        bool& counted = d.id == "AngleZ"   ? angleCounted
                        : d.id == "PosXYZ" ? positionCounted
                                           : flagCounted;
        checkTiming(d, content, counted, faults, observer);
        counted = true;
        std::unique_ptr<SensorExternBase> sensor = declaredSensor(d, reader);
        const std::int64_t count = groupSize(content, d.id);
        if (count >= 0) {
            merged += count;
            if (merged > 2 * content.sampleCount() + kSamplesMergedAllowance) {
                return Binding();
            }
        }
        const auto sampleCount = static_cast<std::int32_t>(std::max<std::int64_t>(count, 0));
        // The samples as objects only for an observer that looks at them;
        // the fold itself takes each sample as it comes.
        const bool withObjects = count >= 0 && observer.wantsSamples();
        if (withObjects) {
            fillSamples(*sensor, content, sampleCount);
        }
        observer.sensorRead(*sensor);

        const auto fold = [&](auto&& foldOne) {
            if (withObjects) {
                for (std::int32_t i = 0; i < sensor->sampleCount; ++i) foldOne(*sensor->samples[i]);
            } else if (count > 0) {
                forEachSample(content, d.id, d.unit, foldOne);
            }
        };
        if (firstUsed == nullptr) {
            combined->reserveSamples(sampleCount + 1);
            fold([&](const SensorDataBase& source) {
                auto sample = std::make_unique<SensorDataMatrix>();
                sample->merge(source);
                combined->appendSample(sample.release());
            });
            sensor->freeSamples();
            firstUsed = std::move(sensor);
            continue;
        }
        const std::int32_t shared = std::min(sampleCount, combined->sampleCount);
        std::int32_t i = 0;
        fold([&](const SensorDataBase& source) {
            if (i < shared) {
                static_cast<SensorDataMatrix*>(combined->samples[i])->merge(source);
            }
            ++i;
        });
        if (sampleCount > shared) {
            observer.logLine("Sensor " + d.id + ": " + std::to_string(sampleCount - shared) +
                             " samples beyond the " + std::to_string(shared) +
                             " of the combined track dropped");
        }
    }

    const Pps& pps = content.pps;
    if (pps.effective() && !(std::isfinite(pps.start) && std::isfinite(pps.stop))) {
        faults.ppsBoundsNotFinite = true;
        observer.logLine("Warning: the PPS window's start or stop is not a finite number");
    }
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
    combined->timingFaults = faults;
    combined->parseError = content.parseError;
    binding.track = std::move(combined);
    return binding;
}

}  // namespace qnworld::sensorfile
