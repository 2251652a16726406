#include "sensors/BindSensorFile.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "qnworld/qns/QNSLinebyline.h"
#include "sensorfile/TimingFaults.h"
#include "sensors/Attitude.h"
#include "sensors/PoseSource.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorAttitudeAngle.h"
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
    // An angle without a time is not copied at all: the sample keeps the values of its
    // constructor. It still takes up its index, so the samples after it stay aligned with those of
    // other sensors.
    if (s.timed) {
        sample.time = s.time;
        sample.setAngle(s.angle, unit);
    }
}

void sampleAt(const Group<AngleSample>& group, std::size_t index, std::int32_t unit,
              SensorAttitudeAngle& sample) {
    const AngleSample& s = group.samples[index];
    if (s.timed) {
        sample.time = s.time;
        sample.setAngle(s.angle, unit);
    }
}

// A sample of `Class` for the sensors of `kind`: the attitude class with
// the kind's axis.
template <class Class>
Class sampleOf(SensorKind) {
    return Class();
}
SensorAttitudeAngle::Axis axisOf(SensorKind kind) {
    return kind == SensorKind::eRoll ? SensorAttitudeAngle::Axis::eRoll
                                     : SensorAttitudeAngle::Axis::ePitch;
}
template <>
SensorAttitudeAngle sampleOf<SensorAttitudeAngle>(SensorKind kind) {
    return SensorAttitudeAngle(axisOf(kind));
}
template <class Class>
std::unique_ptr<Class> newSample(SensorKind) {
    return std::make_unique<Class>();
}
template <>
std::unique_ptr<SensorAttitudeAngle> newSample<SensorAttitudeAngle>(SensorKind kind) {
    return std::make_unique<SensorAttitudeAngle>(axisOf(kind));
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

// Calls `use` with each sample of the group, in order, as an object of the
// sample class `Class` that lives for the call only.
template <class Class, class Sample, class Use>
void forEachSample(const Group<Sample>& group, SensorKind kind, std::int32_t unit, Use use) {
    for (std::size_t i = 0; i < group.samples.size(); ++i) {
        Class sample = sampleOf<Class>(kind);
        sampleAt(group, i, unit, sample);
        use(static_cast<const SensorDataBase&>(sample));
    }
}

// The same over the group the sensors of `kind` (not eUnknown) read.
template <class Use>
void forEachSample(const Content& content, SensorKind kind, std::int32_t unit, Use use) {
    switch (kind) {
        case SensorKind::eAngle:
            forEachSample<SensorAngleAbs>(content.angles, kind, unit, use);
            break;
        case SensorKind::ePosition:
            forEachSample<SensorPosXYZ>(content.positions, kind, unit, use);
            break;
        case SensorKind::eRoll:
        case SensorKind::ePitch:
            forEachSample<SensorAttitudeAngle>(content.angleGroup(kind), kind, unit, use);
            break;
        case SensorKind::eFlag:
        case SensorKind::eUnknown:
            forEachSample<SensorFlag>(content.flags, kind, unit, use);
            break;
    }
}

// Samples of the group the sensors of `kind` read; -1 when the file has none.
std::int64_t groupSize(const Content& content, SensorKind kind) {
    return content.groupFound(kind) ? content.groupSize(kind) : -1;
}

GroupTiming groupTiming(const Content& content, SensorKind kind) {
    switch (kind) {
        case SensorKind::eAngle:
        case SensorKind::eRoll:
        case SensorKind::ePitch:
            return timingOf(content.angleGroup(kind));
        case SensorKind::ePosition:
            return timingOf(content.positions);
        case SensorKind::eFlag:
        case SensorKind::eUnknown:
            break;
    }
    return timingOf(content.flags);
}

// Appends each sample of the group to `sensor` as an object of `Class`.
template <class Class, class Sample>
void appendEach(SensorExternBase& sensor, const Group<Sample>& group, SensorKind kind) {
    for (std::size_t i = 0; i < group.samples.size(); ++i) {
        std::unique_ptr<Class> sample = newSample<Class>(kind);
        sampleAt(group, i, sensor.unit, *sample);
        sensor.appendSample(sample.release());
    }
}

// The sensor's samples as objects of its class, for the observer.
void fillSamples(SensorExternBase& sensor, const Content& content, SensorKind kind,
                 std::int32_t count) {
    sensor.reserveSamples(count);
    switch (kind) {
        case SensorKind::eAngle:
            appendEach<SensorAngleAbs>(sensor, content.angles, kind);
            break;
        case SensorKind::ePosition:
            appendEach<SensorPosXYZ>(sensor, content.positions, kind);
            break;
        case SensorKind::eRoll:
        case SensorKind::ePitch:
            appendEach<SensorAttitudeAngle>(sensor, content.angleGroup(kind), kind);
            break;
        case SensorKind::eFlag:
        case SensorKind::eUnknown:
            appendEach<SensorFlag>(sensor, content.flags, kind);
            break;
    }
}

std::unique_ptr<SensorExternBase> declaredSensor(const Declaration& d, const QNSHeader* header) {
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
            sensor->syncOffset =
                SyncDataTime::clockOffset(header, d.syncHours, d.syncMinutes, d.syncSeconds);
        }
    }
    return sensor;
}

// Logs a known declaration; true when its sensor is used.
bool logDeclaration(const Declaration& d, BindObserver& observer) {
    observer.logLine("Sensor " + d.id + " found => use = " + (d.use ? "true" : "false"));
    if (!d.use) return false;
    if (!d.hasSync) observer.logLine("No sync info for sensor " + d.id);
    return true;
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
    const GroupTiming timing = groupTiming(content, d.kind);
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

// The fold's state across the used sensors.
class Fold {
public:
    Fold(const Content& content, BindObserver& observer)
        : content_(content),
          observer_(observer),
          combined_(std::make_unique<SensorExternBase>()),
          attitudeUsed_(usesAttitude(content)) {
        motion_.linear = content.interpolation == Interpolation::eLinear;
    }

    // Folds the used sensor `d` in; false when the merges grow beyond the
    // allowance (the content is refused).
    bool add(const Declaration& d, const QNSHeader* header) {
        bool& counted = groupCounted_[static_cast<int>(d.kind)];
        checkTiming(d, content_, counted, faults_, observer_);
        counted = true;
        const std::int64_t count = groupSize(content_, d.kind);
        if (count >= 0) {
            merged_ += count;
            if (merged_ > 2 * content_.sampleCount() + kSamplesMergedAllowance) return false;
        }
        std::unique_ptr<SensorExternBase> sensor = declaredSensor(d, header);
        const auto sampleCount = static_cast<std::int32_t>(std::max<std::int64_t>(count, 0));
        // The samples as objects only for an observer that looks at them;
        // the fold itself takes each sample as it comes.
        const bool withObjects = count >= 0 && observer_.wantsSamples();
        if (withObjects) fillSamples(*sensor, content_, d.kind, sampleCount);
        observer_.sensorRead(*sensor);
        const auto each = [&](auto&& use) {
            if (withObjects) {
                for (std::int32_t i = 0; i < sensor->sampleCount; ++i) use(*sensor->samples[i]);
            } else if (count > 0) {
                forEachSample(content_, d.kind, d.unit, use);
            }
        };
        if (count > 0) noteMotion(d.kind);
        if (firstUsed_ == nullptr) {
            start(sampleCount, each);
            sensor->freeSamples();
            firstUsed_ = std::move(sensor);
        } else {
            mergeInto(d, sampleCount, each);
        }
        return true;
    }

    // The PPS element's faults, window and time base, then the track.
    FoldedTrack finish() {
        const Pps& pps = content_.pps;
        if (pps.effective() && !(std::isfinite(pps.start) && std::isfinite(pps.stop))) {
            faults_.ppsBoundsNotFinite = true;
            observer_.logLine("Warning: the PPS window's start or stop is not a finite number");
        }
        if (pps.effective()) markWindow(pps);
        if (attitudeUsed_) composeAttitude();
        combined_->setPoseSource(std::make_shared<const PoseSource>(motion_));
        FoldedTrack folded;
        folded.timeBase = timeBase();
        combined_->timingFaults = faults_;
        combined_->parseError = content_.parseError;
        folded.track = std::move(combined_);
        return folded;
    }

private:
    // The first used sensor's samples become the combined ones.
    template <class Each>
    void start(std::int32_t sampleCount, Each each) {
        combined_->reserveSamples(sampleCount + 1);
        each([&](const SensorDataBase& source) {
            auto sample = std::make_unique<SensorDataMatrix>();
            sample->merge(source);
            if (combined_->appendSample(sample.release())) {
                record(source, static_cast<std::size_t>(combined_->sampleCount - 1));
            }
        });
    }

    // A later sensor's samples merge into the combined ones of their index.
    template <class Each>
    void mergeInto(const Declaration& d, std::int32_t sampleCount, Each each) {
        const std::int32_t shared = std::min(sampleCount, combined_->sampleCount);
        std::int32_t i = 0;
        each([&](const SensorDataBase& source) {
            if (i < shared &&
                static_cast<SensorDataMatrix*>(combined_->samples[i])->merge(source)) {
                record(source, static_cast<std::size_t>(i));
            }
            ++i;
        });
        if (sampleCount > shared) {
            observer_.logLine("Sensor " + d.id + ": " + std::to_string(sampleCount - shared) +
                              " samples beyond the " + std::to_string(shared) +
                              " of the combined track dropped");
        }
    }

    static bool usesAttitude(const Content& content) {
        for (const Declaration& d : content.sensors) {
            if (d.use && (d.kind == SensorKind::eRoll || d.kind == SensorKind::ePitch)) return true;
        }
        return false;
    }

    void noteMotion(SensorKind kind) {
        if (kind == SensorKind::eAngle) motion_.heading = true;
        if (kind == SensorKind::eRoll) motion_.roll = true;
        if (kind == SensorKind::ePitch) motion_.pitch = true;
    }

    // Keeps the angles a combined sample took from `source`, in radians,
    // for the composed attitude; only a file with attitude sensors needs
    // them.
    void record(const SensorDataBase& source, std::size_t index) {
        if (!attitudeUsed_) return;
        if (index >= angles_.size()) angles_.resize(index + 1);
        attitude::Angles& angles = angles_[index];
        switch (source.getType()) {
            case eSensorAngleAbs:
                angles.heading = static_cast<const SensorAngleAbs&>(source).radians();
                break;
            case eSensorAngleX:
                angles.roll = static_cast<const SensorAttitudeAngle&>(source).radians();
                break;
            case eSensorAngleY:
                angles.pitch = static_cast<const SensorAttitudeAngle&>(source).radians();
                break;
            default:
                break;
        }
    }

    // The combined samples' rotations become heading, pitch and roll
    // composed (Attitude.h); their translations stay.
    void composeAttitude() {
        for (std::int32_t i = 0; i < combined_->sampleCount; ++i) {
            const auto index = static_cast<std::size_t>(i);
            const attitude::Angles angles =
                index < angles_.size() ? angles_[index] : attitude::Angles();
            double r[9];
            attitude::rotation(angles, r);
            auto* sample = static_cast<SensorDataMatrix*>(combined_->samples[i]);
            double m[16];
            sample->transform.GetTRMatrix4x4(m);
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column)
                    m[row * 4 + column] = r[row * 3 + column];
            }
            sample->transform.SetTRMatrix4x4(m);
        }
        std::vector<attitude::Angles>().swap(angles_);
    }

    void markWindow(const Pps& pps) {
        for (std::int32_t i = 0; i < combined_->sampleCount; ++i) {
            auto* sample = static_cast<SensorDataMatrix*>(combined_->samples[i]);
            if (pps.start <= sample->time && sample->time <= pps.stop) {
                sample->flagState = 1;
                sample->show = pps.show;
            } else {
                sample->flagState = 0;
            }
        }
    }

    TimeBase timeBase() const {
        TimeBase base;
        const Pps& pps = content_.pps;
        if (pps.effective() && pps.useTime) {
            base.configured = true;
            base.pps = true;
            base.syncName = "time";
            base.seconds = pps.start;
        } else if (firstUsed_ != nullptr) {
            base.configured = true;
            base.syncName = firstUsed_->syncName;
            base.hours = firstUsed_->syncHours;
            base.minutes = firstUsed_->syncMinutes;
            base.seconds = firstUsed_->syncSeconds;
        }
        return base;
    }

    const Content& content_;
    BindObserver& observer_;
    std::unique_ptr<SensorExternBase> combined_;
    std::unique_ptr<SensorExternBase> firstUsed_;
    std::int64_t merged_ = 0;
    TimingFaults faults_;
    // Whether the group of each known kind had its timing counted.
    bool groupCounted_[std::size(kKnownKinds)] = {};
    // A used AngleX or AngleY sensor: the rotations are composed.
    bool attitudeUsed_;
    std::vector<attitude::Angles> angles_;
    FileMotion motion_;
};

}  // namespace

FoldedTrack fold(const Content& content, const QNSHeader* header, BindObserver& observer) {
    Fold fold(content, observer);
    for (const Declaration& d : content.sensors) {
        if (d.kind == SensorKind::eUnknown || !logDeclaration(d, observer)) continue;
        if (!fold.add(d, header)) return FoldedTrack();
    }
    return fold.finish();
}

void giveTimeBase(SensorExternBase& track, const TimeBase& timeBase, QNSLinebyline* reader) {
    if (!timeBase.configured) return;
    track.setSync(timeBase.syncName, reader, timeBase.hours, timeBase.minutes, timeBase.seconds,
                  timeBase.pps);
}

Binding bind(const Content& content, QNSLinebyline* reader, BindObserver& observer) {
    FoldedTrack folded = fold(content, reader->header, observer);
    Binding binding;
    if (folded.track == nullptr) return binding;
    giveTimeBase(*folded.track, folded.timeBase, reader);
    binding.syncConfigured = folded.timeBase.configured;
    binding.ppsRebased = folded.timeBase.pps;
    binding.track = std::move(folded.track);
    return binding;
}

}  // namespace qnworld::sensorfile
