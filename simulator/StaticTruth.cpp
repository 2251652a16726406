/*
 * Turns a StaticTruth into the JSON members of a truth file and back. toJson writes angles in
 * radians and lengths in metres; fromJson reads them through number() and vector3(), which throw
 * on a bad value, and turns the exception into an error text. load() goes through loadTruthFile,
 * which parses the file and calls fromJson. The tilt matrix is written but not read back: it is
 * rebuilt from its angle and azimuth.
 */
#include "simulator/StaticTruth.h"

#include <cmath>

#include "simulator/Inclinometer.h"
#include "simulator/TruthFile.h"

namespace qnworld::sim {
namespace {

using nlohmann::json;

json vector3(const Eigen::Vector3d& v) { return {v.x(), v.y(), v.z()}; }

double number(const json& object, const char* key) {
    // at() throws when the key is missing; that and the error below are both json exceptions,
    // which fromJson catches.
    const json& value = object.at(key);
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw json::type_error::create(302, std::string(key) + " is not a finite number", &value);
    return value.get<double>();
}

Eigen::Vector3d vector3(const json& object, const char* key) {
    const json& value = object.at(key);
    // Checked before the loop so that a longer array is refused and not cut to three.
    if (!value.is_array() || value.size() != 3)
        throw json::type_error::create(302, std::string(key) + " is not an array of 3 numbers",
                                       &value);
    Eigen::Vector3d v;
    for (int k = 0; k < 3; ++k) {
        const json& item = value.at(static_cast<std::size_t>(k));
        if (!item.is_number() || !std::isfinite(item.get<double>()))
            throw json::type_error::create(302, std::string(key) + " is not an array of 3 numbers",
                                           &value);
        v[k] = item.get<double>();
    }
    return v;
}

}  // namespace

json StaticTruth::toJson() const {
    json boxes = json::array();
    for (const RoomBox& box : scene.boxes)
        boxes.push_back({{"min", vector3(box.min)}, {"max", vector3(box.max)}});
    // Row by row: rotation[i][j] is tilt(i, j). The "vertical" member below repeats the third row,
    // since it is the third column of the transpose.
    json rotation = json::array();
    for (int i = 0; i < 3; ++i) rotation.push_back({tilt(i, 0), tilt(i, 1), tilt(i, 2)});
    return {{"room",
             {{"size", {scene.length, scene.width, scene.height}},
              {"yaw", scene.yaw},
              {"instrument", vector3(scene.instrument)},
              {"boxes", boxes}}},
            {"instrument",
             {{"tilt", tiltAngle},
              {"tiltAzimuth", tiltAzimuth},
              {"scannerToLevel", rotation},
              {"vertical", vector3(vertical())}}},
            {"inclinometer",
             {{"noise", inclinometerNoise},
              {"axisAngle", axisAngle},
              {"yawOffset", yawOffset},
              {"sets", sets}}},
            {"settings",
             {{"rangeNoise", rangeNoise},
              {"floorColour", {floorColour[0], floorColour[1], floorColour[2]}}}}};
}

bool StaticTruth::fromJson(const json& j, StaticTruth& truth, std::string& error) {
    try {
        // Filled apart from the caller's object, which changes only after the checks below have
        // passed.
        StaticTruth t;
        const json& room = j.at("room");
        const Eigen::Vector3d size = vector3(room, "size");
        t.scene.length = size.x();
        t.scene.width = size.y();
        t.scene.height = size.z();
        t.scene.yaw = number(room, "yaw");
        t.scene.instrument = vector3(room, "instrument");
        for (const json& box : room.at("boxes"))
            t.scene.boxes.push_back({vector3(box, "min"), vector3(box, "max")});
        // castRay needs the instrument inside the room and outside the boxes, so a room that
        // breaks this is refused here.
        if (!t.scene.usable()) {
            error = "the room is not usable (sizes, instrument inside it and outside every box)";
            return false;
        }
        const json& instrument = j.at("instrument");
        t.tiltAngle = number(instrument, "tilt");
        t.tiltAzimuth = number(instrument, "tiltAzimuth");
        // Rebuilt so that the matrix agrees with the two angles; edits to scannerToLevel in the
        // file have no effect.
        t.tilt = tiltAbout(t.tiltAzimuth, t.tiltAngle);
        const json& sensor = j.at("inclinometer");
        t.inclinometerNoise = number(sensor, "noise");
        t.axisAngle = number(sensor, "axisAngle");
        t.yawOffset = number(sensor, "yawOffset");
        t.sets = sensor.at("sets").get<int>();
        const json& settings = j.at("settings");
        t.rangeNoise = number(settings, "rangeNoise");
        const json& colour = settings.at("floorColour");
        for (std::size_t k = 0; k < 3; ++k) t.floorColour[k] = colour.at(k).get<std::uint8_t>();
        if (t.sets != 2 && t.sets != 3) {
            error = "inclinometer sets must be 2 or 3";
            return false;
        }
        // number() has ruled out NaN and infinity, so only the sign is left to test.
        if (!(t.inclinometerNoise >= 0.0) || !(t.rangeNoise >= 0.0)) {
            error = "noise values must be 0 or more";
            return false;
        }
        truth = t;
        return true;
    } catch (const json::exception& e) {
        // A missing key or a wrong type ends here with the library's message.
        error = e.what();
        return false;
    }
}

bool StaticTruth::load(const std::string& path, StaticTruth& truth, std::string& error) {
    return loadTruthFile(path, truth, error);
}

}  // namespace qnworld::sim
