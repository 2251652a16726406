#pragma once
#include <cstddef>
#include <cstring>
#include <string>

// The sensors a sensor position file declares that the reader knows, told
// apart once, by their id, wherever a file is read: a declaration's
// "sensor_id" and a data group's "id" name them alike.
namespace qnworld::sensorfile {

// eAngle is the heading (about z), eRoll and ePitch the attitude angles
// about x and y; all three are read alike.
enum class SensorKind { eAngle, ePosition, eFlag, eRoll, ePitch, eUnknown };

// The known kinds, in the order their data groups are read.
inline constexpr SensorKind kKnownKinds[] = {SensorKind::eAngle, SensorKind::ePosition,
                                             SensorKind::eFlag, SensorKind::eRoll,
                                             SensorKind::ePitch};

// The id that names `kind`: "AngleZ", "PosXYZ", "Flag", "AngleX", "AngleY";
// "" for eUnknown.
constexpr const char* sensorId(SensorKind kind) {
    return kind == SensorKind::eAngle      ? "AngleZ"
           : kind == SensorKind::ePosition ? "PosXYZ"
           : kind == SensorKind::eFlag     ? "Flag"
           : kind == SensorKind::eRoll     ? "AngleX"
           : kind == SensorKind::ePitch    ? "AngleY"
                                           : "";
}

// Whether the samples of `kind` are angles (AngleSample).
constexpr bool isAngle(SensorKind kind) {
    return kind == SensorKind::eAngle || kind == SensorKind::eRoll || kind == SensorKind::ePitch;
}

// The kind the `length` bytes at `id` name, compared exactly; eUnknown for
// null and any other text.
inline SensorKind sensorKind(const char* id, std::size_t length) {
    if (id == nullptr) return SensorKind::eUnknown;
    for (const SensorKind kind : kKnownKinds) {
        const char* name = sensorId(kind);
        if (length == std::strlen(name) && std::memcmp(id, name, length) == 0) return kind;
    }
    return SensorKind::eUnknown;
}

inline SensorKind sensorKind(const std::string& id) { return sensorKind(id.data(), id.size()); }

}  // namespace qnworld::sensorfile
