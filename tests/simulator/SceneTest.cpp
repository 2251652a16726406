/*
 * Checks the simulated tunnel against values worked out by hand, then builds on it. Distances, ray
 * lengths and poses are first tested on a small scene with round dimensions; rays are also tested
 * against the distance function, so the two computations have to agree. The later tests wrap a
 * scene in a GroundTruth, send it through JSON, and use its distances to decide whether a cloud
 * passes the accuracy check. A scene needs its pieces, ribs and targets added before finish(),
 * which reports whether the path is usable.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "simulator/Accuracy.h"
#include "simulator/GroundTruth.h"
#include "simulator/Scene.h"

namespace qnworld::sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Straight 10 m along x from the origin, a left quarter circle of radius 10
// about (10, 10), straight 10 m along y from (20, 10); tunnel radius 3,
// floor 1.8 below the centreline (floor half-width 2.4); a rib over
// s = 2 .. 2.5 with inner radius 2.6; a target at s = 5 on the left.
Scene smallScene() {
    Scene scene;
    scene.addLine(10.0);
    scene.addArc(10.0, kPi / 2.0);
    scene.addLine(10.0);
    scene.ribs.push_back({2.0, 2.5, 0.4});
    // The board is centred 1.6 m left of the centreline at its height and is 1 m wide, so its
    // edges lie 0.5 m from its centre.
    scene.targets.push_back({5.0, 1.6, 0.0, 1.0, 0.8, kPi / 4.0});
    EXPECT_TRUE(scene.finish());
    return scene;
}

TEST(Scene, DistanceToKnownPoints) {
    const Scene scene = smallScene();
    const double c = std::cos(kPi / 4.0);
    // The board's own axes: normal points away from its face, across runs along its width.
    const Eigen::Vector3d targetCentre(5.0, 1.6, 0.0), normal(c, c, 0.0), across(-c, c, 0.0);
    struct Case {
        const char* what;
        Eigen::Vector3d p;
        double expected;
    };
    // Each distance can be checked by hand. The floor ends at y 2.4, z -1.8, so (2.45, -2.0) is
    // 0.05 and 0.2 away from that corner. In the curve, 12 m from the centre of the circle is 2 m
    // off the centreline and 1 m from the wall. Behind the rib the wall is not a surface between s
    // 2 and 2.5, so the nearest points are its rims, 0.25 m along and 0.5 m inwards. Off the
    // target, 0.8 across is 0.3 beyond the edge, and with 0.4 in front that gives 0.5.
    const Case cases[] = {
        {"centreline: the floor is nearest", {1.0, 0.0, 0.0}, 1.8},
        {"inside, near the left wall", {1.0, 2.5, 0.0}, 0.5},
        {"behind the right wall", {1.0, -3.2, 0.0}, 0.2},
        {"under the floor", {1.0, 0.0, -2.0}, 0.2},
        {"outside the corner of wall and floor", {1.0, 2.45, -2.0}, std::hypot(0.05, 0.2)},
        {"behind the first piece, extended backwards", {-40.0, 0.0, 2.0}, 1.0},
        {"in the curve, 2 m outwards", {10.0 + 12.0 * c, 10.0 - 12.0 * c, 0.0}, 1.0},
        {"in the curve, behind the inner wall", {10.0 + 6.5 * c, 10.0 - 6.5 * c, 0.0}, 0.5},
        {"past the last piece, extended forwards", {22.5, 60.0, 0.0}, 0.5},
        {"inside the rib", {2.25, 2.8, 0.0}, 0.2},
        {"in the rib's opening", {2.25, 2.0, 0.0}, 0.6},
        {"in front of the rib's face", {1.95, 2.8, 0.0}, 0.05},
        {"behind the rib, in the rock", {2.25, 0.0, 3.5}, std::hypot(0.25, 0.5)},
        {"in front of the target", targetCentre + 0.1 * normal, 0.1},
        {"off the target's edge", targetCentre + 0.8 * across + 0.4 * normal, 0.5},
    };
    for (const Case& test : cases)
        EXPECT_NEAR(scene.distance(test.p), test.expected, 1e-12) << test.what;
}

// Every ray from the scanner ends on a surface, whatever it hits.
TEST(Scene, RayHitsLieOnTheSurface) {
    for (const Scene& scene : {smallScene(), makeDefaultScene(3.0, 95.0)}) {
        // The small scene is about 35.7 m long, so most of its positions test the last straight
        // extended forwards.
        for (double s = 0.5; s < 95.0; s += 0.137) {
            const ScenePose pose = scene.pose(s);
            // Horizontal unit vector to the left of the driving direction; at heading 0 it is +y.
            const Eigen::Vector3d left(-std::sin(pose.heading), std::cos(pose.heading), 0.0);
            for (int k = 0; k < 45; ++k) {
                // Starts straight down and goes once round the profile in 45 steps of 8 degrees; 0
                // is to the left and 90 degrees is up.
                const double alpha = -kPi / 2.0 + k * 2.0 * kPi / 45.0;
                const double range = scene.castRay(s, alpha);
                const Eigen::Vector3d hit =
                    pose.position +
                    range * (std::cos(alpha) * left + std::sin(alpha) * Eigen::Vector3d::UnitZ());
                ASSERT_NEAR(scene.distance(hit), 0.0, 1e-9) << "s " << s << " alpha " << alpha;
                ASSERT_GT(range, 0.5);
            }
        }
    }
}

TEST(Scene, RaysSeeRibsTargetsAndFloor) {
    const Scene scene = smallScene();
    SurfaceKind kind = SurfaceKind::eWall;
    EXPECT_DOUBLE_EQ(scene.castRay(1.0, 0.0, &kind), 3.0);
    EXPECT_EQ(kind, SurfaceKind::eWall);
    EXPECT_DOUBLE_EQ(scene.castRay(2.2, 0.0, &kind), 2.6);
    EXPECT_EQ(kind, SurfaceKind::eRib);
    EXPECT_DOUBLE_EQ(scene.castRay(1.0, -kPi / 2.0, &kind), 1.8);
    EXPECT_EQ(kind, SurfaceKind::eFloor);
    // The board at 45 degrees: at s = 5 its centre line is 1.6 m to the left.
    EXPECT_NEAR(scene.castRay(5.0, 0.0, &kind), 1.6, 1e-12);
    EXPECT_EQ(kind, SurfaceKind::eTarget);
    // The board turns its face backwards: 0.2 m further on it is 0.2 m nearer.
    EXPECT_NEAR(scene.castRay(5.2, 0.0, &kind), 1.4, 1e-12);
}

TEST(Scene, PoseFollowsThePath) {
    const Scene scene = smallScene();
    const double c = std::cos(kPi / 4.0);
    struct Case {
        double s, x, y, heading;
    };
    // Before the start the first straight is extended backwards. The second case sits on the joint
    // between line and arc. The arc is 5 pi long, so the last case is 4 m into the final straight,
    // which begins at (20, 10).
    const Case cases[] = {{-5.0, -5.0, 0.0, 0.0},
                          {10.0, 10.0, 0.0, 0.0},
                          {10.0 + 10.0 * kPi / 4.0, 10.0 + 10.0 * c, 10.0 - 10.0 * c, kPi / 4.0},
                          {10.0 + 5.0 * kPi + 4.0, 20.0, 14.0, kPi / 2.0}};
    for (const Case& test : cases) {
        const ScenePose pose = scene.pose(test.s);
        EXPECT_NEAR(pose.position.x(), test.x, 1e-12) << test.s;
        EXPECT_NEAR(pose.position.y(), test.y, 1e-12) << test.s;
        EXPECT_NEAR(pose.heading, test.heading, 1e-12) << test.s;
    }
}

TEST(Scene, UnusablePathsAreRefused) {
    // Takes the scene by value, so finish() works on a copy. It must also judge scenes that were
    // finished before and then changed, as the two rib cases do.
    const auto refused = [](Scene scene) { return !scene.finish(); };
    Scene curveFirst;
    curveFirst.addArc(10.0, 1.0);
    curveFirst.addLine(5.0);
    EXPECT_TRUE(refused(curveFirst));
    Scene tightCurve;
    tightCurve.addLine(5.0);
    // A curve radius of 2 m is smaller than the tunnel's radius of 3 m, so the inner wall would
    // reach past the centre of the curve.
    tightCurve.addArc(2.0, 1.0);
    tightCurve.addLine(5.0);
    EXPECT_TRUE(refused(tightCurve));
    Scene ribInCurve = smallScene();
    // The arc runs from s = 10 to about 25.7, so this rib lies in the curve.
    ribInCurve.ribs.push_back({12.0, 12.3, 0.4});
    EXPECT_TRUE(refused(ribInCurve));
    Scene ribDownToTheFloor = smallScene();
    // A depth of 1.5 leaves an inner radius of 1.5, less than the 1.8 from the centreline down to
    // the floor.
    ribDownToTheFloor.ribs.push_back({4.0, 4.3, 1.5});
    EXPECT_TRUE(refused(ribDownToTheFloor));
    EXPECT_TRUE(refused(Scene{}));
}

TEST(GroundTruth, JsonRoundTripKeepsSceneAndTrajectory) {
    const Scene scene = makeDefaultScene(3.0, 95.0);
    TruthSettings settings;
    settings.speed = 3.0, settings.sampleRate = 100.0, settings.lineRate = 100.0;
    const GroundTruth truth(scene, {{0.0, 1.0, 2.0, 3.0, 0.5}}, settings);
    GroundTruth loaded;
    std::string error;
    // Goes through text and back, as a file would, instead of passing the JSON object on directly.
    ASSERT_TRUE(GroundTruth::fromJson(nlohmann::json::parse(truth.toJson().dump()), loaded, error))
        << error;
    ASSERT_EQ(loaded.trajectory().size(), 1u);
    EXPECT_EQ(loaded.trajectory()[0].heading, 0.5);
    EXPECT_EQ(loaded.speed(), 3.0);
    for (double s = 3.0; s < 95.0; s += 0.77) {
        // Off the centreline to the side and upwards, so that the comparison covers more than the
        // distance to the floor. Equality is exact: the JSON library writes doubles with enough
        // digits to read back the same value.
        const Eigen::Vector3d p = scene.pose(s).position + Eigen::Vector3d(0.3, 1.1, 0.7);
        EXPECT_EQ(loaded.distanceToSurface(p), scene.distance(p));
    }
}

TEST(GroundTruth, LoadNamesTheFileAndTheFault) {
    GroundTruth truth;
    std::string error;
    EXPECT_FALSE(GroundTruth::load("/nonexistent/x.truth.json", truth, error));
    EXPECT_NE(error.find("/nonexistent/x.truth.json"), std::string::npos);
    nlohmann::json j =
        GroundTruth(makeDefaultScene(3.0, 50.0), {}, TruthSettings{1, 1, 1, false, 0, 0, 0})
            .toJson();
    // A piece type the reader does not know must be refused, and the message must name it.
    j["scene"]["path"][1]["type"] = "spiral";
    EXPECT_FALSE(GroundTruth::fromJson(j, truth, error));
    EXPECT_NE(error.find("spiral"), std::string::npos) << error;
    j.erase("settings");
    EXPECT_FALSE(GroundTruth::fromJson(j, truth, error));
}

}  // namespace
}  // namespace qnworld::sim

namespace qnworld::sim {
namespace {

// Points on the centreline's floor, 1.8 m below it, are on the surface.
TEST(Accuracy, MaximumAgainstTheTolerance) {
    TruthSettings settings;
    settings.speed = 3.0, settings.sampleRate = 100.0, settings.lineRate = 100.0;
    const GroundTruth truth(makeDefaultScene(3.0, 95.0), {}, settings);
    // Taken from the truth and not written as a number, so the cases below keep their meaning when
    // the tolerance changes.
    const double tolerance = accuracyTolerance(truth);
    // A point raised by lift above the floor is exactly that far from the surface, as long as the
    // floor stays the nearest one. A NaN lift makes z NaN.
    const auto floorPoint = [&](double s, double lift) {
        const Eigen::Vector3d p = truth.scene().pose(s).position;
        return WorldPoint{p.x(), p.y(), p.z() - 1.8 + lift, 0, 0, 0, 0, 0, 0.0f, 0.0};
    };
    struct Case {
        const char* what;
        std::vector<WorldPoint> points;
        bool pass;
    };
    // The factors 0.99 and 1.01 enclose the limit closely. Comparisons with NaN are false, so a
    // plain maximum could skip such a point; it has to fail the cloud. An empty cloud has no error
    // to measure and must not pass either.
    const Case cases[] = {
        {"on the surface", {floorPoint(20.0, 0.0), floorPoint(50.0, 0.0)}, true},
        {"just within", {floorPoint(20.0, 0.0), floorPoint(50.0, tolerance * 0.99)}, true},
        {"one point beyond", {floorPoint(20.0, 0.0), floorPoint(50.0, tolerance * 1.01)}, false},
        {"a NaN coordinate", {floorPoint(20.0, 0.0), floorPoint(50.0, std::nan(""))}, false},
        {"no points", {}, false},
    };
    for (const Case& test : cases) {
        const AccuracyReport report = assessAccuracy(truth, test.points);
        EXPECT_EQ(report.pass, test.pass) << test.what << ": max " << report.max;
        // The count includes the point with the NaN coordinate.
        EXPECT_EQ(report.points, test.points.size()) << test.what;
    }
}

}  // namespace
}  // namespace qnworld::sim
