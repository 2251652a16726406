#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>

#include "TransverseMercator.h"
#include "trajectory/GridProjection.h"

namespace qnworld::trajectory {
namespace {

constexpr double kHalfPiRadians = 1.5707963267948966;

// EXPECT records a failed create but does not leave the calling test, and ASSERT is not possible
// in a function that returns a value. Callers therefore assert on the pointer before they use it.
std::unique_ptr<GridProjection> utm32() {
    std::string error;
    auto projection = GridProjection::create("EPSG:4979", "EPSG:25832", error);
    EXPECT_TRUE(projection) << error;
    return projection;
}

// Two values found another way: the closed form, and PROJ's own factors of
// the projected CRS.
TEST(GridProjection, ConvergenceMatchesTheSeriesAndPROJsFactorsWithItsSign) {
    auto projection = utm32();
    ASSERT_TRUE(projection);
    PJ_CONTEXT* context = proj_context_create();
    PJ* utm = proj_create(context, "EPSG:25832");
    // Both signs and zero occur here: convergence is roughly the longitude difference from 9
    // degrees times the sine of the latitude. That gives about +1.5 degrees at 50, 11, -1.5 at 50,
    // 7, -1.6 at -33, 12 and none at 47.3, 9.
    const struct {
        double latitude, longitude;
    } places[] = {{50.0, 11.0}, {50.0, 7.0}, {-33.0, 12.0}, {70.0, 9.5}, {47.3, 9.0}};
    for (const auto& p : places) {
        GridProjection::Place place;
        std::string error;
        ASSERT_TRUE(projection->project(p.latitude, p.longitude, 100.0, place, error)) << error;
        EXPECT_NEAR(place.convergence, tmtest::convergence(p.latitude, p.longitude, 9.0), 2e-9)
            << p.latitude << " " << p.longitude;
        // proj_factors takes longitude first and in radians, the reverse of project(), which takes
        // latitude first and in degrees.
        const PJ_FACTORS factors = proj_factors(
            utm, proj_coord(p.longitude * tmtest::kDegree, p.latitude * tmtest::kDegree, 0.0, 0.0));
        EXPECT_NEAR(place.convergence, factors.meridian_convergence, 2e-9)
            << p.latitude << " " << p.longitude;
    }
    proj_destroy(utm);
    proj_context_destroy(context);
    // East of the central meridian in the north, grid north lies east of
    // true north: a step due north on the ground runs to the grid's west.
    GridProjection::Place here, north;
    std::string error;
    ASSERT_TRUE(projection->project(50.0, 11.0, 0.0, here, error));
    ASSERT_TRUE(projection->project(50.0 + 1e-5, 11.0, 0.0, north, error));
    // With x before y, atan2 gives the angle clockwise from grid north. The step of 1e-5 degrees
    // is about 1.1 m, so the direction between its ends is practically the tangent of the
    // meridian.
    const double gridAzimuthOfTrueNorth =
        std::atan2(north.grid.x() - here.grid.x(), north.grid.y() - here.grid.y());
    EXPECT_GT(here.convergence, 0.02);
    EXPECT_NEAR(gridAzimuthOfTrueNorth, -here.convergence, 1e-7);
}

TEST(GridProjection, CentralMeridianPointLiesOnTheScaledMeridianArc) {
    auto projection = utm32();
    ASSERT_TRUE(projection);
    GridProjection::Place place;
    std::string error;
    ASSERT_TRUE(projection->project(50.0, 9.0, 123.25, place, error)) << error;
    // On the central meridian, 9 degrees for zone 32, the easting is UTM's false easting and the
    // northing is the arc from the equator times the scale 0.9996.
    EXPECT_NEAR(place.grid.x(), 500000.0, 1e-6);
    EXPECT_NEAR(place.grid.y(), 0.9996 * tmtest::meridianArc(50.0), 1e-3);
    // EPSG:25832 has no vertical axis, so the height must come through bit for bit.
    EXPECT_EQ(place.grid.z(), 123.25);
    EXPECT_NEAR(place.convergence, 0.0, 1e-15);
    EXPECT_EQ(projection->fromName(), "WGS 84");
    EXPECT_EQ(projection->toName(), "ETRS89 / UTM zone 32N");
}

TEST(GridProjection, OtherDefinitionsPROJAcceptsGiveTheSameGrid) {
    auto reference = utm32();
    ASSERT_TRUE(reference);
    GridProjection::Place expected;
    std::string error;
    ASSERT_TRUE(reference->project(48.1, 11.6, 500.0, expected, error));
    EXPECT_EQ(reference->firstOperation().accuracy, 1.0);
    EXPECT_FALSE(reference->firstOperation().ballpark);
    const struct {
        const char* definition;
        bool heightChanges;
    } cases[] = {
        {"+proj=utm +zone=32 +ellps=GRS80 +units=m +type=crs", false},
        {"etrs89 / utm zone 32n", false},  // a name, exact but for case
        // Compound, with geoid heights from the grid proj-data ships: the
        // horizontal part is projected, the height is the height above the geoid.
        {"EPSG:32632+5773", true},
    };
    for (const auto& c : cases) {
        auto projection = GridProjection::create("EPSG:4979", c.definition, error);
        ASSERT_TRUE(projection) << c.definition << ": " << error;
        GridProjection::Place place;
        ASSERT_TRUE(projection->project(48.1, 11.6, 500.0, place, error)) << error;
        EXPECT_NEAR(place.grid.x(), expected.grid.x(), 1e-3) << c.definition;
        EXPECT_NEAR(place.grid.y(), expected.grid.y(), 1e-3) << c.definition;
        EXPECT_NEAR(place.convergence, expected.convergence, 1e-12) << c.definition;
        if (c.heightChanges) {
            // About 47 m of undulation puts the result near 453; the wide band of 448 to 458
            // rejects an unchanged 500 without depending on the grid's exact value.
            EXPECT_NEAR(place.grid.z(), 500.0 - 47.0, 5.0) << "geoid undulation near Munich";
            EXPECT_NE(projection->firstOperation().name.find("EGM96"), std::string::npos);
        } else {
            EXPECT_EQ(place.grid.z(), 500.0);
        }
    }
}

TEST(GridProjection, RefusesWhatIsNotAGeographicToProjectedPair) {
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"EPSG:99999", "EPSG:25832",
         "--from EPSG:99999: unknown coordinate reference system (crs not found)"},
        // A bare name is looked up, and PROJ would take the nearest match.
        {"foo", "EPSG:25832",
         "--from foo: no coordinate reference system of that name (PROJ's nearest is "
         "\"Amersfoort\"); give its exact name or an authority code"},
        {"EPSG:4979", "EPSG:99999",
         "--to EPSG:99999: unknown coordinate reference system (crs not found)"},
        {"EPSG:25832", "EPSG:25832",
         "--from EPSG:25832: not a geographic CRS (latitude, longitude, height): it is a "
         "projected CRS"},
        {"EPSG:4979", "EPSG:4326",
         "--to EPSG:4326: not a projected CRS: it is a geographic 2D CRS"},
        {"EPSG:4979", "+proj=utm +zone=32 +ellps=GRS80",
         "--to +proj=utm +zone=32 +ellps=GRS80: not a projected CRS: it is a coordinate "
         "operation, not a CRS (a PROJ string needs +type=crs)"},
    };
    for (const auto& c : cases) {
        // A fresh string for each pair, so a text left by the pair before cannot pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(GridProjection::create(c.from, c.to, error)) << c.from << " " << c.to;
        EXPECT_EQ(error, c.error);
    }
}

TEST(GridProjection, PositionsPROJCannotTransformGiveItsReason) {
    auto projection = utm32();
    ASSERT_TRUE(projection);
    GridProjection::Place place;
    std::string error;
    EXPECT_FALSE(projection->project(95.0, 9.0, 0.0, place, error));
    EXPECT_EQ(error, "utm: Invalid latitude");
    // The projection is usable again after a failure.
    EXPECT_TRUE(projection->project(50.0, 9.0, 0.0, place, error)) << error;
}

// The grid azimuth of a true azimuth from PROJ's own partial derivatives of
// the projection (per radian of longitude and latitude, easting first) and
// the ellipsoid's radii of curvature: a step on the ground along the
// azimuth, mapped to the grid.
double factorsGridAzimuth(const PJ_FACTORS& f, double latitude, double azimuth) {
    constexpr double kE2 = 0.00669438002290;  // GRS 80 and WGS 84 alike to 1e-12
    const double s = std::sin(latitude * tmtest::kDegree);
    const double w = std::sqrt(1.0 - kE2 * s * s);
    const double meridian = (1.0 - kE2) / (w * w * w);
    const double parallel = std::cos(latitude * tmtest::kDegree) / w;
    const double dLambda = std::sin(azimuth) / parallel, dPhi = std::cos(azimuth) / meridian;
    return std::atan2(f.dx_dlam * dLambda + f.dx_dphi * dPhi,
                      f.dy_dlam * dLambda + f.dy_dphi * dPhi);
}

TEST(GridProjection, HeadingsTurnThroughTheDerivativesAsPROJsFactorsDo) {
    const struct {
        const char* to;
        double latitude, longitude;
        double convergenceAloneOff;  // least worst error of the convergence alone, radians
    } cases[] = {
        {"EPSG:3035", 38.72, -9.14, 0.02},   // equal area, Lisbon: some 1.5 degrees
        {"EPSG:3035", 37.74, -25.67, 0.05},  // the Azores: some 3.6 degrees
        {"EPSG:3035", 60.17, 24.94, 0.005},  // Helsinki
        {"EPSG:3857", 50.0, 10.0, 0.001},    // spherical formulas on the ellipsoid
        {"EPSG:25832", 50.0, 11.0, 0.0},     // conformal
        {"EPSG:2154", 45.0, -1.0, 0.0},      // conformal conic
    };
    PJ_CONTEXT* context = proj_context_create();
    for (const auto& c : cases) {
        std::string error;
        auto grid = GridProjection::create("EPSG:4979", c.to, error);
        ASSERT_TRUE(grid) << c.to << ": " << error;
        GridProjection::Place place;
        ASSERT_TRUE(grid->project(c.latitude, c.longitude, 0.0, place, error)) << error;
        // The projection itself, easting first whatever the CRS's axis order.
        PJ* crs = proj_create(context, c.to);
        std::string conversion = proj_as_proj_string(context, crs, PJ_PROJ_5, nullptr);
        conversion.erase(conversion.find(" +type=crs"));
        proj_destroy(crs);
        PJ* projection = proj_create(context, conversion.c_str());
        const PJ_FACTORS factors = proj_factors(
            projection,
            proj_coord(c.longitude * tmtest::kDegree, c.latitude * tmtest::kDegree, 0, 0));
        proj_destroy(projection);
        double worst = 0.0;
        for (int degrees = -180; degrees < 180; degrees += 15) {
            const double azimuth = degrees * tmtest::kDegree;
            const double expected = factorsGridAzimuth(factors, c.latitude, azimuth);
            // A further turn below 1e-5 is left out by design.
            EXPECT_NEAR(std::remainder(place.gridAzimuth(azimuth) - expected, 2 * M_PI), 0.0,
                        1.01e-5)
                << c.to << " at " << c.latitude << ", " << c.longitude << ", azimuth " << degrees;
            const double yaw = kHalfPiRadians - azimuth;
            EXPECT_NEAR(std::remainder(place.gridYaw(yaw) - (kHalfPiRadians - expected), 2 * M_PI),
                        0.0, 1.01e-5)
                << c.to << " yaw " << degrees;
            worst = std::max(
                worst, std::abs(std::remainder(azimuth - place.convergence - expected, 2 * M_PI)));
            if (c.convergenceAloneOff == 0.0) {
                // Conformal: exactly what the convergence alone gave, bit for bit.
                EXPECT_EQ(place.gridAzimuth(azimuth), azimuth + -place.convergence) << c.to;
                EXPECT_EQ(place.gridYaw(yaw), yaw + place.convergence) << c.to;
            }
        }
        EXPECT_GT(worst, c.convergenceAloneOff) << c.to << ": the fixture shows no fault";
        EXPECT_NEAR(place.convergence, factors.meridian_convergence, 1e-8) << c.to;
    }
    proj_context_destroy(context);
}

// --to is held to the world frame as georef --crs is: metres, east and north.
TEST(GridProjection, RefusesATargetNotInMetresEastAndNorth) {
    const struct {
        const char* to;
        const char* fix;
    } cases[] = {
        {"EPSG:5513", "give EPSG:5514 (S-JTSK / Krovak East North), the same grid that way"},
        {"EPSG:2272", "give EPSG:32129 (NAD83 / Pennsylvania South), the same grid that way"},
        {"EPSG:2272+6360", "give EPSG:32129 (NAD83 / Pennsylvania South), the same grid that way"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(GridProjection::create("EPSG:4979", c.to, error)) << c.to;
        EXPECT_EQ(error.rfind(std::string("--to ") + c.to + ": its axes are ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fix), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace qnworld::trajectory
