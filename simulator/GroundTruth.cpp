/*
 * Converts a simulated scene, its scanner trajectory and its settings to JSON and back. Reading
 * builds a scene piece by piece, has it finished and checked, then reads the poses and settings,
 * and hands over a complete GroundTruth only at the end. The helpers report bad input by throwing
 * JSON exceptions, which fromJson turns into an error text and a false result.
 */
#include "simulator/GroundTruth.h"

#include <utility>

#include "simulator/TruthFile.h"

namespace qnworld::sim {
namespace {

using nlohmann::json;

// Writes what sceneFromJson reads back, key for key. An arc is stored as radius and signed angle,
// not as length: with turn -1, length 50 and radius 100 the angle is -0.5 rad.
json sceneToJson(const Scene& scene) {
    json path = json::array();
    for (const PathPiece& piece : scene.pieces) {
        if (piece.arc)
            path.push_back({{"type", "arc"},
                            {"radius", piece.radius},
                            {"angle", piece.turn * piece.length / piece.radius}});
        else
            path.push_back({{"type", "line"}, {"length", piece.length}});
    }
    json ribs = json::array();
    for (const Rib& rib : scene.ribs)
        ribs.push_back({{"s0", rib.s0}, {"s1", rib.s1}, {"depth", rib.depth}});
    json targets = json::array();
    for (const Target& t : scene.targets)
        targets.push_back({{"s", t.s},
                           {"u", t.u},
                           {"w", t.w},
                           {"width", t.width},
                           {"height", t.height},
                           {"yaw", t.yaw}});
    // In a braced list, nlohmann::json makes an object when each element is a pair that starts
    // with a string, and an array otherwise. So "origin" becomes an array of three numbers, while
    // "crossSection" becomes an object.
    return {{"origin", {scene.origin.x(), scene.origin.y(), scene.origin.z()}},
            {"heading", scene.heading},
            {"crossSection", {{"radius", scene.tunnelRadius}, {"floorDepth", scene.floorDepth}}},
            {"path", path},
            {"ribs", ribs},
            {"targets", targets}};
}

// Puts the key into the error message, which the library's own type error would not name. A
// missing key throws from at(), also as a json::exception.
double number(const json& object, const char* key) {
    const json& value = object.at(key);
    if (!value.is_number())
        throw json::type_error::create(302, std::string(key) + " is not a number", &value);
    return value.get<double>();
}

// Throws a json::exception on a missing or mistyped member. The scene returned has not been
// through finish() yet; the caller must do that before using it.
Scene sceneFromJson(const json& j) {
    Scene scene;
    const json& origin = j.at("origin");
    // at(2) would catch an array that is too short, but one with extra elements would pass
    // unnoticed without the size test.
    if (!origin.is_array() || origin.size() != 3)
        throw json::type_error::create(302, "origin is not an array of 3 numbers", &origin);
    scene.origin = {origin.at(0).get<double>(), origin.at(1).get<double>(),
                    origin.at(2).get<double>()};
    scene.heading = number(j, "heading");
    scene.tunnelRadius = number(j.at("crossSection"), "radius");
    scene.floorDepth = number(j.at("crossSection"), "floorDepth");
    // The pieces are added in array order, which has to be the order along the path.
    for (const json& piece : j.at("path")) {
        const std::string type = piece.at("type").get<std::string>();
        if (type == "line")
            scene.addLine(number(piece, "length"));
        else if (type == "arc")
            scene.addArc(number(piece, "radius"), number(piece, "angle"));
        else
            throw json::other_error::create(501, "unknown path piece type \"" + type + "\"",
                                            &piece);
    }
    for (const json& rib : j.at("ribs"))
        scene.ribs.push_back({number(rib, "s0"), number(rib, "s1"), number(rib, "depth")});
    for (const json& t : j.at("targets"))
        scene.targets.push_back({number(t, "s"), number(t, "u"), number(t, "w"), number(t, "width"),
                                 number(t, "height"), number(t, "yaw")});
    return scene;
}

}  // namespace

GroundTruth::GroundTruth(Scene scene, std::vector<TrajectoryPose> trajectory,
                         TruthSettings settings)
    : scene_(std::move(scene)), trajectory_(std::move(trajectory)), settings_(settings) {
    // A constructor cannot return the result of finish(), so fromJson calls finish() on its scene
    // beforehand to be able to report one that is unusable.
    scene_.finish();
}

json GroundTruth::toJson() const {
    json poses = json::array();
    // Poses are bare arrays to keep the file small per pose. Their order must match "fields" and
    // the positions fromJson reads, since fromJson does not look at "fields".
    for (const TrajectoryPose& p : trajectory_) poses.push_back({p.time, p.x, p.y, p.z, p.heading});
    return {{"scene", sceneToJson(scene_)},
            {"trajectory", {{"fields", {"time", "x", "y", "z", "heading"}}, {"poses", poses}}},
            {"settings",
             {{"speed", settings_.speed},
              {"sampleRate", settings_.sampleRate},
              {"lineRate", settings_.lineRate},
              {"encoder", settings_.encoder},
              {"rangeNoise", settings_.rangeNoise},
              {"flagWindow", {settings_.flagStart, settings_.flagStop}}}}};
}

// `truth` is assigned only after the last check, so on failure it keeps its former content.
bool GroundTruth::fromJson(const json& j, GroundTruth& truth, std::string& error) {
    try {
        Scene scene = sceneFromJson(j.at("scene"));
        if (!scene.finish()) {
            error = "the scene is not usable (path, cross-section, ribs or targets)";
            return false;
        }
        std::vector<TrajectoryPose> trajectory;
        for (const json& p : j.at("trajectory").at("poses")) {
            if (!p.is_array() || p.size() != 5) {
                error = "a trajectory pose is not an array of 5 numbers";
                return false;
            }
            trajectory.push_back({p.at(0).get<double>(), p.at(1).get<double>(),
                                  p.at(2).get<double>(), p.at(3).get<double>(),
                                  p.at(4).get<double>()});
        }
        const json& s = j.at("settings");
        TruthSettings settings;
        settings.speed = number(s, "speed");
        settings.sampleRate = number(s, "sampleRate");
        settings.lineRate = number(s, "lineRate");
        settings.encoder = s.at("encoder").get<bool>();
        settings.rangeNoise = number(s, "rangeNoise");
        const json& window = s.at("flagWindow");
        settings.flagStart = window.at(0).get<double>();
        settings.flagStop = window.at(1).get<double>();
        // The negated comparisons refuse NaN as well as zero and negative values.
        // accuracyTolerance divides by these rates. lineRate must be positive even when the
        // encoder is off.
        if (!(settings.speed > 0.0) || !(settings.sampleRate > 0.0) || !(settings.lineRate > 0.0)) {
            error = "speed, sampleRate and lineRate must be positive";
            return false;
        }
        truth = GroundTruth(std::move(scene), std::move(trajectory), settings);
        return true;
    } catch (const json::exception& e) {
        error = e.what();
        return false;
    }
}

bool GroundTruth::load(const std::string& path, GroundTruth& truth, std::string& error) {
    return loadTruthFile(path, truth, error);
}

}  // namespace qnworld::sim
