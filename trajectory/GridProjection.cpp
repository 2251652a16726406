/*
 * Projects geographic positions with PROJ and measures at each place how the grid lies against the
 * ground. create checks both CRSs and prepares one transformation together with the source
 * ellipsoid. project sends the place and four close neighbours through it and takes the
 * convergence and the derivative matrix from their differences. Place then turns azimuths and yaws
 * with these stored values, without asking PROJ again. plausible uses the same convergence to
 * reject a target CRS that does not suit the place.
 */
#include "trajectory/GridProjection.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "crs/ProjContext.h"
#include "crs/WorldAxes.h"

namespace qnworld::trajectory {

struct GridProjection::Handles {
    crs::ProjContext proj;
    PJ* from = nullptr;
    PJ* to = nullptr;
    PJ* forward = nullptr;  // from -> to, longitude and easting first
    // The ellipsoid of `from`: semi-major axis (metres) and eccentricity
    // squared, for the ground length of a step in latitude or longitude.
    double semiMajor = 0.0, eccentricity2 = 0.0;

    // The body runs before the members are destroyed, so the context in proj still exists while
    // its objects are freed. proj_destroy takes null, which covers a create that stopped halfway.
    ~Handles() {
        for (PJ* p : {forward, to, from}) proj_destroy(p);
    }
};

namespace {

// Completes the "it is ..." of the messages in create. The default also takes PJ_TYPE_UNKNOWN,
// which kindOf gives for a bound CRS without a source.
const char* kindName(PJ_TYPE type) {
    switch (type) {
        case PJ_TYPE_GEOGRAPHIC_2D_CRS:
            return "a geographic 2D CRS";
        case PJ_TYPE_GEOGRAPHIC_3D_CRS:
            return "a geographic 3D CRS";
        case PJ_TYPE_GEOCENTRIC_CRS:
            return "a geocentric CRS";
        case PJ_TYPE_PROJECTED_CRS:
            return "a projected CRS";
        case PJ_TYPE_VERTICAL_CRS:
            return "a vertical CRS";
        case PJ_TYPE_COMPOUND_CRS:
            return "a compound CRS";
        case PJ_TYPE_ENGINEERING_CRS:
            return "an engineering CRS";
        case PJ_TYPE_CONVERSION:
        case PJ_TYPE_TRANSFORMATION:
        case PJ_TYPE_CONCATENATED_OPERATION:
        case PJ_TYPE_OTHER_COORDINATE_OPERATION:
            return "a coordinate operation, not a CRS (a PROJ string needs +type=crs)";
        default:
            return "not a CRS this tool can use";
    }
}

// A CRS bound to WGS 84 by transformation parameters (+towgs84) is of the
// kind of the CRS it wraps.
PJ_TYPE kindOf(PJ_CONTEXT* context, const PJ* crs) {
    const PJ_TYPE type = proj_get_type(crs);
    if (type != PJ_TYPE_BOUND_CRS) return type;
    // PROJ hands out a new object here, so it is destroyed once its type has been read. Only one
    // layer is unwrapped.
    PJ* source = proj_get_source_crs(context, crs);
    const PJ_TYPE inner = source ? proj_get_type(source) : PJ_TYPE_UNKNOWN;
    proj_destroy(source);
    return inner;
}

// The projected CRS `crs` is, wraps (a bound CRS) or has as its horizontal
// part (a compound CRS); null when there is none. The caller destroys it.
PJ* projectedPart(PJ_CONTEXT* context, const PJ* crs) {
    const PJ_TYPE type = proj_get_type(crs);
    // A clone, so that the result is the caller's own in every case and the recursion below can
    // destroy each inner object on its way out. A compound CRS with a bound horizontal part takes
    // two steps down: compound, bound, projected.
    if (type == PJ_TYPE_PROJECTED_CRS) return proj_clone(context, crs);
    PJ* inner = nullptr;
    if (type == PJ_TYPE_BOUND_CRS) inner = proj_get_source_crs(context, crs);
    if (type == PJ_TYPE_COMPOUND_CRS) inner = proj_crs_get_sub_crs(context, crs, 0);
    if (!inner) return nullptr;
    PJ* found = projectedPart(context, inner);
    proj_destroy(inner);
    return found;
}

// Semi-major axis and eccentricity squared of the ellipsoid of `crs`.
bool ellipsoidOf(PJ_CONTEXT* context, const PJ* crs, double& semiMajor, double& eccentricity2) {
    PJ* ellipsoid = proj_get_ellipsoid(context, crs);
    double semiMinor = 0.0, inverseFlattening = 0.0;
    int computed = 0;
    // The chain stops at a missing ellipsoid, and the last test keeps the division below from
    // dividing by zero.
    const bool found = ellipsoid &&
                       proj_ellipsoid_get_parameters(context, ellipsoid, &semiMajor, &semiMinor,
                                                     &computed, &inverseFlattening) &&
                       semiMajor > 0.0;
    proj_destroy(ellipsoid);
    // With a = 6378137 m and b = 6356752.3 m this is about 0.00669; a sphere gives 0.
    if (found) eccentricity2 = 1.0 - (semiMinor / semiMajor) * (semiMinor / semiMajor);
    return found;
}

// Takes radians and gives one decimal: 0.7854 becomes "45.0".
std::string degrees(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value * 180.0 / M_PI);
    return text;
}

// Takes ownership of `operation` and destroys it whether or not the normalising works; the caller
// owns the result. Afterwards coordinates go in as longitude, latitude and come out as easting,
// northing, whatever axis order the CRSs define, and project relies on that.
PJ* lonLatFirst(PJ_CONTEXT* context, PJ* operation) {
    if (!operation) return nullptr;
    PJ* normalised = proj_normalize_for_visualization(context, operation);
    proj_destroy(operation);
    return normalised;
}

}  // namespace

GridProjection::GridProjection(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

// Defined here because unique_ptr needs the complete Handles to delete it, and the header only
// declares that type.
GridProjection::~GridProjection() = default;

std::unique_ptr<GridProjection> GridProjection::create(const std::string& from,
                                                       const std::string& to, std::string& error) {
    // Owns the CRSs and the transformation as soon as they are stored in it, so the early returns
    // below need no cleanup for them.
    auto h = std::make_unique<Handles>();
    if (!h->proj.get()) {
        error = h->proj.failure();
        return nullptr;
    }
    PJ_CONTEXT* c = h->proj.get();
    const auto fail = [&](const std::string& option, const std::string& text,
                          const std::string& what) {
        error = option + " " + text + ": " + what;
        return nullptr;
    };

    std::string what;
    h->from = h->proj.createCrs(from, what);
    if (!h->from) return fail("--from", from, what);
    const PJ_TYPE fromKind = kindOf(c, h->from);
    // kindOf looks through a bound CRS, so a geographic definition with +towgs84 passes.
    if (fromKind != PJ_TYPE_GEOGRAPHIC_2D_CRS && fromKind != PJ_TYPE_GEOGRAPHIC_3D_CRS)
        return fail("--from", from,
                    std::string("not a geographic CRS (latitude, longitude, height): it is ") +
                        kindName(fromKind));

    // project needs the ellipsoid to express its steps in degrees as metres on the ground.
    if (!ellipsoidOf(c, h->from, h->semiMajor, h->eccentricity2))
        return fail("--from", from, "PROJ gives no ellipsoid for it");

    h->to = h->proj.createCrs(to, what);
    if (!h->to) return fail("--to", to, what);
    PJ* projected = projectedPart(c, h->to);
    if (!projected)
        return fail("--to", to,
                    std::string("not a projected CRS: it is ") + kindName(kindOf(c, h->to)));
    const bool worldAxes = crs::checkWorldAxes(c, projected, what);
    // Only the axis check needs the horizontal part alone; the transformation below goes to the
    // whole of h->to, including a vertical part.
    proj_destroy(projected);
    if (!worldAxes) return fail("--to", to, what);

    // PROJ may keep several candidate operations here and pick one for each position, so the
    // operation's name is not read until project has transformed a position.
    h->forward =
        lonLatFirst(c, proj_create_crs_to_crs_from_pj(c, h->from, h->to, nullptr, nullptr));
    if (!h->forward)
        return fail(
            "--to", to,
            "no transformation from " + from + " (" + h->proj.reason(proj_context_errno(c)) + ")");

    // The constructor is private, so make_unique cannot reach it. h is empty after this line, but
    // c stays valid because the Handles object itself has not moved in memory.
    auto projection = std::unique_ptr<GridProjection>(new GridProjection(std::move(h)));
    const char* fromName = proj_get_name(projection->handles_->from);
    const char* toName = proj_get_name(projection->handles_->to);
    projection->fromName_ = fromName ? fromName : from;
    projection->toName_ = toName ? toName : to;
    AreaOfUse& area = projection->area_;
    const char* areaName = nullptr;
    // PROJ reports bounds it does not know as values far below any real longitude or latitude,
    // which the two comparisons turn into known = false.
    area.known = proj_get_area_of_use(c, projection->handles_->to, &area.west, &area.south,
                                      &area.east, &area.north, &areaName) &&
                 area.west >= -180.0 && area.south >= -90.0;
    area.name = areaName ? areaName : "";
    return projection;
}

bool GridProjection::project(double latitude, double longitude, double height, Place& place,
                             std::string& error) {
    Handles& h = *handles_;
    h.proj.forgetReason();
    const auto toGrid = [&](double lat, double lon, PJ_COORD& grid) {
        // The error code stays on the PJ object, so without the reset one failed position could
        // make the following ones look failed too.
        proj_errno_reset(h.forward);
        // Longitude goes first, as lonLatFirst arranged; HUGE_VAL in the time slot means that no
        // time is given.
        grid = proj_trans(h.forward, PJ_FWD, proj_coord(lon, lat, height, HUGE_VAL));
        if (const int code = proj_errno(h.forward)) {
            error = h.proj.reason(code);
            return false;
        }
        // Tested apart from the error code, so that an infinite coordinate never gets into the
        // differences below.
        if (!std::isfinite(grid.xyz.x) || !std::isfinite(grid.xyz.y) ||
            !std::isfinite(grid.xyz.z)) {
            error = "the result is not finite";
            return false;
        }
        return true;
    };
    PJ_COORD grid;
    if (!toGrid(latitude, longitude, grid)) return false;
    // Done once, after the first position that succeeds. A missing name is stored as "unnamed", as
    // an empty one would make the next call look again.
    if (firstOperation_.name.empty()) {
        if (PJ* used = proj_trans_get_last_used_operation(h.forward)) {
            const char* name = proj_get_name(used);
            firstOperation_.name = name ? name : "unnamed";
            firstOperation_.accuracy = proj_coordoperation_get_accuracy(h.proj.get(), used);
            firstOperation_.ballpark =
                proj_coordoperation_has_ballpark_transformation(h.proj.get(), used) == 1;
            proj_destroy(used);
        }
    }
    // The meridian and the parallel through the place, a metre each way, as
    // the grid shows them: their grid images are the local derivatives,
    // through whatever datum shift and projection the transformation makes.
    constexpr double kStep = 1e-5;  // degrees
    // The step is about 1.1 m on the ground. At a pole the clamp makes the difference one-sided:
    // at latitude 90 the north point is the place itself. northMetres below uses the clamped span,
    // so the north derivative keeps its scale.
    const double northLatitude = std::min(latitude + kStep, 90.0);
    const double southLatitude = std::max(latitude - kStep, -90.0);
    PJ_COORD north, south, east, west;
    if (!toGrid(northLatitude, longitude, north) || !toGrid(southLatitude, longitude, south) ||
        !toGrid(latitude, longitude + kStep, east) || !toGrid(latitude, longitude - kStep, west))
        return false;
    // place is written only after all five transformations have succeeded, so a false return
    // leaves it as it was.
    place.grid = Eigen::Vector3d(grid.xyz.x, grid.xyz.y, grid.xyz.z);
    // atan2(dx, dy) is the clockwise angle from the grid's y axis to the image of true north; seen
    // from true north, grid north lies the other way, hence the minus. If the meridian leans west
    // with dx = -0.05 and dy = 1, the convergence is about +0.05.
    place.convergence = -std::atan2(north.xy.x - south.xy.x, north.xy.y - south.xy.y);

    const double radian = M_PI / 180.0;
    const double sine = std::sin(latitude * radian);
    // Radii of curvature at this latitude, with w = sqrt(1 - e2 sin2): the meridian's is a(1 - e2)
    // / w^3, the parallel's a / w times the cosine. On a sphere w is 1, so at 60 degrees the
    // parallel's radius is half of a.
    const double w = std::sqrt(1.0 - h.eccentricity2 * sine * sine);
    const double meridianRadius = h.semiMajor * (1.0 - h.eccentricity2) / (w * w * w);
    const double parallelRadius = h.semiMajor / w * std::cos(latitude * radian);
    const double northMetres = meridianRadius * (northLatitude - southLatitude) * radian;
    const double eastMetres = parallelRadius * 2.0 * kStep * radian;
    // Grid distance over ground distance, so the column's length is the local scale along the
    // meridian.
    place.groundToGrid.col(1) =
        Eigen::Vector2d(north.xy.x - south.xy.x, north.xy.y - south.xy.y) / northMetres;
    place.groundToGrid.col(0) =
        eastMetres > 0.0
            ? Eigen::Vector2d(east.xy.x - west.xy.x, east.xy.y - west.xy.y) / eastMetres
            : Eigen::Vector2d(std::cos(place.convergence), -std::sin(place.convergence));

    const AreaOfUse& area = area_;
    // An area with west 170 and east -170 holds both 175 and -175, so across 180 degrees one of
    // the two comparisons is enough.
    const bool insideLongitude = area.west <= area.east
                                     ? longitude >= area.west && longitude <= area.east
                                     : longitude >= area.west || longitude <= area.east;
    place.insideAreaOfUse =
        !area.known || (latitude >= area.south && latitude <= area.north && insideLongitude);
    return true;
}

bool GridProjection::plausible(const Place& place, std::string& why) const {
    // Both signs must be present to reject: a place outside the area with 10 degrees of
    // convergence passes, and so does one inside with 60, as can occur on polar projections. An
    // unknown area counts as inside and so is never rejected.
    if (place.insideAreaOfUse || std::abs(place.convergence) <= kImplausibleConvergence)
        return true;
    why = "outside the area of use of " + toName_ + " (" + area_.name +
          "), where its grid north is " + degrees(place.convergence) +
          " degrees off true north: not a CRS for these positions; give --to a CRS whose area "
          "of use holds them";
    return false;
}

namespace {

// A further turn below this is left out: 0.3 mm at 30 m range, it is above
// the noise of the differences (some 1e-9) and below the few 1e-6 by which
// a datum shift interpolated from a grid turns directions, so a conformal
// projection gives exactly azimuth - convergence, through any datum shift.
constexpr double kNegligibleTurn = 1e-5;  // radians

// How much further than the convergence a non-conformal projection turns
// the direction of true azimuth `azimuth`, clockwise; 0 on a conformal one.
double skewAt(const GridProjection::Place& place, double azimuth) {
    const Eigen::Vector2d north = place.groundToGrid.col(1);
    // By linearity, the ground direction (sin, cos) in east and north maps to the same mix of the
    // two columns.
    const Eigen::Vector2d image =
        place.groundToGrid.col(0) * std::sin(azimuth) + north * std::cos(azimuth);
    // Clockwise from the grid image of true north to that of the direction.
    const double turn = std::atan2(north.y() * image.x() - north.x() * image.y(),
                                   north.x() * image.x() + north.y() * image.y());
    // remainder brings the difference into -pi to pi, since azimuth may be 6.2 where atan2 gives
    // about -0.08. Example: columns (2, 0) and (0, 1) stretch the grid eastwards, so azimuth 45
    // degrees has the image angle 63.4 and the skew is -18.4.
    const double skew = std::remainder(azimuth - turn, 2.0 * M_PI);
    return std::abs(skew) < kNegligibleTurn ? 0.0 : skew;
}

}  // namespace

double GridProjection::Place::gridAzimuth(double azimuth) const {
    // The result is not wrapped into a fixed range: azimuth 0.01 with convergence 0.05 and no skew
    // gives -0.04.
    return azimuth + -convergence - skewAt(*this, azimuth);
}

double GridProjection::Place::gridYaw(double yaw) const {
    // A yaw is pi/2 minus the azimuth, so skewAt gets the matching azimuth and both corrections
    // change sign against gridAzimuth.
    return yaw + convergence + skewAt(*this, M_PI / 2.0 - yaw);
}

}  // namespace qnworld::trajectory
