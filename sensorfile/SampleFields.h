#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "common/Angles.h"
#include "sensorfile/SensorFileContent.h"
#include "sensorfile/SensorUnitNames.h"

// How one sample element of a data group is read, one row per sensor kind:
// the elements it holds, in both spellings, which member of the kind's
// sample each fills and how the sensor's unit turns the value into the base
// unit. Every reader of a sample (the XML parser's path, the plain-data fast
// path and the sample classes' readXml) reads through these rows, so a kind
// read like another is one more row.
//
// A sample element without time element is no sample: it keeps every
// default. One with a time element reads the time and each value from the
// "value" attribute of its field element; a field or attribute that is
// missing, or not a number, leaves its target as it was.
namespace qnworld::sensorfile {

// A field element under the two spellings a file may use: the underscore
// one is looked for first, the colon one only when there is no element of
// the first.
struct FieldName {
    const char* underscore;
    const char* colon;
};

// Every sample's time element.
inline constexpr FieldName kTimeField{"data_sync", "data:sync"};
// The attribute of a field element that holds its number.
inline constexpr const char* kValueAttribute = "value";

// What a value read in a sensor's unit (a SensorUnit code) becomes in the
// track.
enum class UnitRule {
    eAsRead,          // the unit plays no part
    eDegreeToRadian,  // degrees become radians; every other unit is radians
    eLengthToMetre,   // millimetres and centimetres become metres; every other unit is metres
};

// One value of a sample: the field it is read from and the member of
// `Sample` it fills. A double member takes the real number rules, an int32
// one the integer rules (XmlValues.h).
template <class Sample, class Value>
struct ValueField {
    FieldName name;
    Value Sample::*slot;
};

// A kind's row. `timedMark`, when not null, is set once the sample has a
// time element.
template <class SampleType, class Value, std::size_t kValueCount>
struct SampleFields {
    using Sample = SampleType;
    UnitRule unit;
    bool Sample::*timedMark;
    ValueField<Sample, Value> values[kValueCount];
};

// The row of `Kind` (not eUnknown).
template <SensorKind Kind>
constexpr auto sampleFields() {
    static_assert(Kind != SensorKind::eUnknown, "an unknown sensor has no samples to read");
    if constexpr (isAngle(Kind)) {
        return SampleFields<AngleSample, double, 1>{
            UnitRule::eDegreeToRadian,
            &AngleSample::timed,
            {{{"data_angle", "data:angle"}, &AngleSample::angle}}};
    } else if constexpr (Kind == SensorKind::ePosition) {
        return SampleFields<PositionSample, double, 3>{
            UnitRule::eLengthToMetre,
            nullptr,
            {{{"data_x", "data:x"}, &PositionSample::x},
             {{"data_y", "data:y"}, &PositionSample::y},
             {{"data_z", "data:z"}, &PositionSample::z}}};
    } else {
        return SampleFields<FlagSample, std::int32_t, 1>{
            UnitRule::eAsRead, nullptr, {{{"data_flag", "data:flag"}, &FlagSample::flag}}};
    }
}

// The sample type the data group of `Kind` holds.
template <SensorKind Kind>
using SampleOf = typename decltype(sampleFields<Kind>())::Sample;

// `value`, read in the SensorUnit `unit`, in the base unit of `rule`.
constexpr double inBaseUnit(UnitRule rule, std::int32_t unit, double value) {
    switch (rule) {
        case UnitRule::eDegreeToRadian:
            return unit == eUnitDegree ? value * kDegToRad : value;
        case UnitRule::eLengthToMetre:
            return value / positionDivisor(unit);
        case UnitRule::eAsRead:
            break;
    }
    return value;
}

// A sample element as a reader sees it. `Source` provides
//   Handle field(const FieldName&) const;  // false-like when there is none
//   void read(Handle, double&) const;       // the attribute rules, a null
//   void read(Handle, std::int32_t&) const; // handle leaving the target
// and `Handle` converts to bool.

template <SensorKind Kind, class Source, std::size_t... kIndex>
void readValuesAt(const Source& source, SampleOf<Kind>& sample, std::index_sequence<kIndex...>) {
    constexpr auto row = sampleFields<Kind>();
    (source.read(source.field(row.values[kIndex].name), sample.*row.values[kIndex].slot), ...);
}

// Reads the values of `Kind` (not the time) into `sample`. Expanded per
// field rather than looped, so that each name stays a constant the
// compiler folds into the comparisons of the fast path.
template <SensorKind Kind, class Source>
void readValues(const Source& source, SampleOf<Kind>& sample) {
    constexpr auto row = sampleFields<Kind>();
    readValuesAt<Kind>(source, sample, std::make_index_sequence<std::size(row.values)>());
}

// Reads the sample element into `sample`: false, and `sample` unchanged,
// without time element; otherwise the time, the timed mark and the values.
template <SensorKind Kind, class Source>
bool readSample(const Source& source, SampleOf<Kind>& sample) {
    constexpr auto row = sampleFields<Kind>();
    const auto time = source.field(kTimeField);
    if (!time) return false;
    if constexpr (row.timedMark != nullptr) sample.*row.timedMark = true;
    source.read(time, sample.time);
    readValues<Kind>(source, sample);
    return true;
}

}  // namespace qnworld::sensorfile
