// The road run's scenario as its definition states it, and the parts of its
// files that the georeferencing checks do not see on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "simulator/RoadPath.h"
#include "simulator/RoadRun.h"
#include "simulator/Simulator.h"
#include "support/TestSupport.h"

namespace {

using qnworld::sim::RoadPath;
using qnworld::sim::RoadPose;

constexpr double kDegree = 0.017453292519943295;

// The path's positions follow its heading and grade, and its heading,
// pitch and roll take the scenario's values piece by piece.
TEST(RoadRun, PathFollowsTheScenario) {
    const RoadPath path(Eigen::Vector3d(2500.0, 1500.0, 121.8), 25.0 * kDegree, -30.0, 400.0);
    const struct {
        double s;
        double curvature, grade, rollDeg;
    } cases[] = {
        {-20.0, 0.0, 0.0, 0.0},
        {30.0, 0.0, 0.0, 0.0},
        {85.0, 25.0 / 60.0 / 150.0, 0.06 * 45.0 / 90.0, -4.0 * 25.0 / 60.0},
        {160.0, 1.0 / 150.0, 0.06, -4.0},
        {250.0, 30.0 / 60.0 / 150.0, 0.06 * 30.0 / 90.0, -2.0},
        {350.0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        const double h = 1e-3;
        const RoadPose before = path.pose(c.s - h), at = path.pose(c.s), after = path.pose(c.s + h);
        const Eigen::Vector3d step = (after.position - before.position) / (2.0 * h);
        EXPECT_NEAR(step.x(), std::cos(at.heading), 1e-9);
        EXPECT_NEAR(step.y(), std::sin(at.heading), 1e-9);
        EXPECT_NEAR(step.z(), c.grade, 1e-9);
        EXPECT_NEAR((after.heading - before.heading) / (2.0 * h), c.curvature, 1e-9);
        EXPECT_NEAR(at.pitch, std::atan(c.grade), 1e-12);
        EXPECT_NEAR(at.roll, c.rollDeg * kDegree, 1e-12);
    }
    // Through the whole scenario: a left turn of the two spirals' and the
    // curve's angle, and a rise of the grade over 150 m plus the two
    // vertical curves' halves.
    EXPECT_NEAR(path.pose(350.0).heading - path.pose(0.0).heading, (60.0 + 100.0) / 150.0, 1e-12);
    EXPECT_NEAR(path.pose(350.0).position.z() - 121.8, 0.06 * (60.0 + 90.0), 1e-9);
}

// The rotation in the sense of the sensor file: a positive roll puts the
// right side (-y) down, a positive pitch the nose (+x) up, the heading
// turns x counter-clockwise.
TEST(RoadRun, PlatformRotationSigns) {
    const Eigen::Matrix3d roll = qnworld::sim::platformRotation(0.0, 0.0, 0.1);
    EXPECT_LT((roll * Eigen::Vector3d(0.0, -1.0, 0.0)).z(), 0.0);
    const Eigen::Matrix3d pitch = qnworld::sim::platformRotation(0.0, 0.1, 0.0);
    EXPECT_GT((pitch * Eigen::Vector3d::UnitX()).z(), 0.0);
    const Eigen::Matrix3d heading = qnworld::sim::platformRotation(0.1, 0.0, 0.0);
    EXPECT_GT((heading * Eigen::Vector3d::UnitX()).y(), 0.0);
    // Roll first, heading last.
    const Eigen::Matrix3d all = qnworld::sim::platformRotation(0.3, 0.2, 0.1);
    EXPECT_TRUE(all.isApprox(qnworld::sim::platformRotation(0.3, 0.0, 0.0) *
                             qnworld::sim::platformRotation(0.0, 0.2, 0.0) *
                             qnworld::sim::platformRotation(0.0, 0.0, 0.1)));
}

// The files of a road run: five of them, the samples' attitude written,
// the heading-only file without it, and the options a road run refuses.
TEST(RoadRun, FilesAndOptions) {
    qnworld::sim::SimulationOptions o;
    o.road = true;
    o.speed = 20.0;
    o.lines = 200;
    o.pointsPerLine = 12;
    testsupport::TempDir dir;
    qnworld::sim::SimulatedFiles files;
    std::string error;
    ASSERT_TRUE(qnworld::sim::simulate(o, dir.path().string(), files, error)) << error;
    const std::string full = testsupport::readFile(files.sensors);
    const std::string heading = testsupport::readFile(files.headingSensors);
    for (const char* text : {"<interpolation>linear</interpolation>", "AngleX", "AngleY"}) {
        EXPECT_NE(full.find(text), std::string::npos) << text;
        EXPECT_EQ(heading.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(testsupport::readFile(files.pointTruth).size(),
              static_cast<std::size_t>(o.lines * o.pointsPerLine * 24));
    const nlohmann::json truth = nlohmann::json::parse(testsupport::readFile(files.truth));
    EXPECT_EQ(truth["format"], "qnsim-road-truth");
    EXPECT_EQ(truth["trajectory"]["poses"][0].size(), 7u);

    const struct {
        const char* name;
        void (*change)(qnworld::sim::SimulationOptions&);
        const char* message;
    } refused[] = {
        {"too fast", [](qnworld::sim::SimulationOptions& r) { r.speed = 31.0; }, "at most 30 m/s"},
        {"too few samples", [](qnworld::sim::SimulationOptions& r) { r.sampleRate = 9.0; },
         "10 .. 200 Hz"},
        {"too many samples", [](qnworld::sim::SimulationOptions& r) { r.sampleRate = 201.0; },
         "10 .. 200 Hz"},
        {"jitter beyond a quarter interval",
         [](qnworld::sim::SimulationOptions& r) { r.timingJitter = 0.003; }, "timing jitter"},
        {"encoder", [](qnworld::sim::SimulationOptions& r) { r.encoder = true; }, "no encoder"},
        {"road fault in the tunnel",
         [](qnworld::sim::SimulationOptions& r) {
             r.road = false;
             r.speed = 3.0;
             r.fault = qnworld::sim::Fault::eRollSignFlipped;
         },
         "needs the road run"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        qnworld::sim::SimulationOptions bad = o;
        c.change(bad);
        EXPECT_FALSE(qnworld::sim::checkSimulationOptions(bad, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
