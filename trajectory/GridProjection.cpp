/*
 * Projects geographic positions with PROJ and works out the meridian convergence from the
 * projected points themselves. create() builds both CRSs, checks their kinds and joins them into
 * one transformation that takes longitude first, and only then makes the object. project() sends
 * the position and two neighbours on its meridian through that transformation. Each call changes
 * the error state kept in the PROJ objects, and the first one that succeeds also records the
 * operation used, so calls on one object must not overlap.
 */
#include "trajectory/GridProjection.h"

#include <proj.h>

#include <algorithm>
#include <cmath>

#include "crs/ProjContext.h"

namespace qnworld::trajectory {

struct GridProjection::Handles {
    crs::ProjContext proj;
    PJ* from = nullptr;
    PJ* to = nullptr;
    PJ* forward = nullptr;  // from -> to, longitude and easting first

    // Runs before the member `proj` is destroyed, so the context outlives the objects made in it.
    // Pointers are still null when create() gave up early, which proj_destroy() accepts.
    ~Handles() {
        for (PJ* p : {forward, to, from}) proj_destroy(p);
    }
};

namespace {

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
    PJ* source = proj_get_source_crs(context, crs);
    const PJ_TYPE inner = source ? proj_get_type(source) : PJ_TYPE_UNKNOWN;
    proj_destroy(source);
    return inner;
}

// `crs` is a projected CRS, wraps one (a bound CRS) or has one as its
// horizontal part (a compound CRS).
bool hasProjectedPart(PJ_CONTEXT* context, const PJ* crs) {
    // Looks through nested wrappers by recursion: a compound CRS whose horizontal part is a bound
    // projected CRS goes compound, bound, projected, and gives true. Each level destroys the inner
    // object it obtained.
    const PJ_TYPE type = proj_get_type(crs);
    if (type == PJ_TYPE_PROJECTED_CRS) return true;
    PJ* inner = nullptr;
    if (type == PJ_TYPE_BOUND_CRS) inner = proj_get_source_crs(context, crs);
    if (type == PJ_TYPE_COMPOUND_CRS) inner = proj_crs_get_sub_crs(context, crs, 0);
    if (!inner) return false;
    const bool found = hasProjectedPart(context, inner);
    proj_destroy(inner);
    return found;
}

// Takes ownership of `operation` and destroys it; the caller owns the result, which is null if
// either step failed.
PJ* lonLatFirst(PJ_CONTEXT* context, PJ* operation) {
    if (!operation) return nullptr;
    PJ* normalised = proj_normalize_for_visualization(context, operation);
    proj_destroy(operation);
    return normalised;
}

}  // namespace

GridProjection::GridProjection(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

// Defined here because the unique_ptr needs the complete Handles to delete it.
GridProjection::~GridProjection() = default;

std::unique_ptr<GridProjection> GridProjection::create(const std::string& from,
                                                       const std::string& to, std::string& error) {
    auto h = std::make_unique<Handles>();
    if (!h->proj.get()) {
        error = "PROJ cannot start (no memory for its context)";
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
    if (fromKind != PJ_TYPE_GEOGRAPHIC_2D_CRS && fromKind != PJ_TYPE_GEOGRAPHIC_3D_CRS)
        return fail("--from", from,
                    std::string("not a geographic CRS (latitude, longitude, height): it is ") +
                        kindName(fromKind));

    h->to = h->proj.createCrs(to, what);
    if (!h->to) return fail("--to", to, what);
    if (!hasProjectedPart(c, h->to))
        return fail("--to", to,
                    std::string("not a projected CRS: it is ") + kindName(kindOf(c, h->to)));

    h->forward =
        lonLatFirst(c, proj_create_crs_to_crs_from_pj(c, h->from, h->to, nullptr, nullptr));
    // There is no PJ to ask after this failure, so the reason comes from the context's error
    // number.
    if (!h->forward)
        return fail(
            "--to", to,
            "no transformation from " + from + " (" + h->proj.reason(proj_context_errno(c)) + ")");

    auto projection = std::unique_ptr<GridProjection>(new GridProjection(std::move(h)));
    const char* fromName = proj_get_name(projection->handles_->from);
    const char* toName = proj_get_name(projection->handles_->to);
    projection->fromName_ = fromName ? fromName : from;
    projection->toName_ = toName ? toName : to;
    return projection;
}

bool GridProjection::project(double latitude, double longitude, double height, Place& place,
                             std::string& error) {
    Handles& h = *handles_;
    h.proj.forgetReason();
    const auto toGrid = [&](double lat, PJ_COORD& grid) {
        // PROJ's error number stays on the object until it is reset; without this, one failed
        // position would make the later ones fail too.
        proj_errno_reset(h.forward);
        // Degrees, longitude first, as lonLatFirst() arranged. HUGE_VAL as the time means that no
        // coordinate epoch is given.
        grid = proj_trans(h.forward, PJ_FWD, proj_coord(longitude, lat, height, HUGE_VAL));
        if (const int code = proj_errno(h.forward)) {
            error = h.proj.reason(code);
            return false;
        }
        if (!std::isfinite(grid.xyz.x) || !std::isfinite(grid.xyz.y) ||
            !std::isfinite(grid.xyz.z)) {
            error = "the result is not finite";
            return false;
        }
        return true;
    };
    PJ_COORD grid;
    if (!toGrid(latitude, grid)) return false;
    // Done before the neighbours are projected, since the last used operation must be the one for
    // the position itself. The substitute "unnamed" keeps the name from staying empty, which would
    // repeat the query.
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
    // The meridian through the place, a metre each way, as the grid shows
    // it: its grid azimuth is that of true north, through whatever datum
    // shift and projection the transformation makes.
    constexpr double kStep = 1e-5;  // degrees
    // At a pole one neighbour is clamped to the pole itself, so the difference becomes one-sided
    // but keeps a length.
    PJ_COORD north, south;
    if (!toGrid(std::min(latitude + kStep, 90.0), north) ||
        !toGrid(std::max(latitude - kStep, -90.0), south))
        return false;
    // `place` is written only once all three points have succeeded; a failed call leaves it
    // unchanged.
    place.grid = Eigen::Vector3d(grid.xyz.x, grid.xyz.y, grid.xyz.z);
    // With north minus south = (-0.05, 2.2) the meridian leans west on the grid: atan2 gives
    // -0.0227, so the convergence is +0.0227 rad, about 1.3 degrees.
    place.convergence = -std::atan2(north.xy.x - south.xy.x, north.xy.y - south.xy.y);
    return true;
}

}  // namespace qnworld::trajectory
