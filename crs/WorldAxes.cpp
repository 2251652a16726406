/*
 * Decides from a CRS's first two axes whether its coordinates can serve as world coordinates, and
 * otherwise builds a message that may name a replacement. The replacement is found by numbers, not
 * by comparing definitions: the rejected CRS and each candidate from PROJ's EPSG list project the
 * same three points, and the results are brought to east and north in metres before they are
 * compared. PROJ objects are held in owning pointers, so the early returns release them.
 */
#include "crs/WorldAxes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace qnworld::crs {

namespace {

struct Destroy {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Object = std::unique_ptr<PJ, Destroy>;

// One axis as PROJ describes it. toMetres is PROJ's factor to the SI unit, so it means metres only
// for linear axes; for the angular axes of a geodetic CRS only the direction is used.
struct Axis {
    std::string name, direction, unit;
    double toMetres = 1.0;
};

// Reads the first two axes and ignores further ones, such as a height. On false, `axes` may be
// partly filled.
bool axesOf(PJ_CONTEXT* context, const PJ* crs, std::array<Axis, 2>& axes) {
    const Object cs(proj_crs_get_coordinate_system(context, crs));
    if (!cs || proj_cs_get_axis_count(context, cs.get()) < 2) return false;
    for (int i = 0; i < 2; ++i) {
        const char *name = nullptr, *direction = nullptr, *unit = nullptr;
        double factor = 1.0;
        if (!proj_cs_get_axis_info(context, cs.get(), i, &name, nullptr, &direction, &factor, &unit,
                                   nullptr, nullptr))
            return false;
        // The text belongs to `cs`, which is destroyed on return, so it is copied into strings
        // here; a null text becomes an empty one.
        axes[static_cast<std::size_t>(i)] = {name ? name : "", direction ? direction : "",
                                             unit ? unit : "", factor};
    }
    return true;
}

bool isCompass(const std::string& direction) {
    return direction == "east" || direction == "north" || direction == "west" ||
           direction == "south";
}

// Metres, and no axis pointing south or west. Polar grids give both axes as
// "north" (along two meridians), and engineering ones may say no direction:
// those pass.
bool isWorldFrame(const std::array<Axis, 2>& axes) {
    for (const Axis& axis : axes) {
        // The comparison is exact: a grid in feet, with factor 0.3048, is rejected however its
        // axes point.
        if (axis.toMetres != 1.0) return false;
        if (axis.direction == "south" || axis.direction == "west") return false;
    }
    return true;
}

// Easting and northing in metres of a coordinate given in the axes `axes`.
bool toEastNorth(const std::array<Axis, 2>& axes, const PJ_COORD& native, double& east,
                 double& north) {
    // Axes south and west with native values (1050000, 740000) give east -740000 and north
    // -1050000, which a grid with east and north axes would hold directly. Two axes that both say
    // "north" leave haveEast false, so polar grids of that kind yield no result.
    bool haveEast = false, haveNorth = false;
    for (std::size_t i = 0; i < 2; ++i) {
        const double metres = native.v[i] * axes[i].toMetres;
        const std::string& d = axes[i].direction;
        if (d == "east" || d == "west") {
            east = d == "east" ? metres : -metres;
            haveEast = true;
        } else if (d == "north" || d == "south") {
            north = d == "north" ? metres : -metres;
            haveNorth = true;
        }
    }
    return haveEast && haveNorth;
}

// Easting and northing of each probe (longitude, latitude in degrees) in
// `crs`, projected from its own geodetic CRS; false where one fails.
bool probe(PJ_CONTEXT* context, const PJ* crs, const double (&probes)[3][2], double (&out)[3][2]) {
    std::array<Axis, 2> axes;
    const Object base(proj_crs_get_geodetic_crs(context, crs));
    if (!base || !axesOf(context, crs, axes)) return false;
    std::array<Axis, 2> baseAxes;
    if (!axesOf(context, base.get(), baseAxes)) return false;
    // The transformation below keeps the axis order of the base CRS, and many geodetic CRSs put
    // latitude first. The probes are stored longitude first, so they are swapped to match.
    const bool latitudeFirst = baseAxes[0].direction == "north";
    const Object operation(
        proj_create_crs_to_crs_from_pj(context, base.get(), crs, nullptr, nullptr));
    if (!operation) return false;
    for (std::size_t k = 0; k < 3; ++k) {
        const double lon = probes[k][0], lat = probes[k][1];
        const PJ_COORD native = proj_trans(operation.get(), PJ_FWD,
                                           latitudeFirst ? proj_coord(lat, lon, 0.0, HUGE_VAL)
                                                         : proj_coord(lon, lat, 0.0, HUGE_VAL));
        // proj_trans reports a failed point as HUGE_VAL coordinates, which the finiteness test
        // catches. One failed point fails the whole probe, as a comparison over fewer points would
        // prove less.
        if (!std::isfinite(native.v[0]) || !std::isfinite(native.v[1]) ||
            !toEastNorth(axes, native, out[k][0], out[k][1]))
            return false;
    }
    return true;
}

// The EPSG projected CRS on the same geodetic CRS, in metres with east and
// north axes, whose grid is that of `crs` at three places of its area of use.
std::string worldFrameVariant(PJ_CONTEXT* context, const PJ* crs) {
    double west = 0, south = 0, east = 0, north = 0;
    // West greater than east means the area crosses the antimeridian. Plain averaging would then
    // land on the far side of the globe: 170 and -170 average to 0.
    if (!proj_get_area_of_use(context, crs, &west, &south, &east, &north, nullptr) || west > east)
        return {};
    const double midLon = (west + east) / 2, midLat = (south + north) / 2;
    // The centre and two points halfway from it to opposite corners. An area of 12 to 18 east and
    // 48 to 52 north gives (15, 50), (13.5, 49) and (16.5, 51).
    const double probes[3][2] = {{midLon, midLat},
                                 {(west + midLon) / 2, (south + midLat) / 2},
                                 {(east + midLon) / 2, (north + midLat) / 2}};
    double expected[3][2];
    const Object base(proj_crs_get_geodetic_crs(context, crs));
    if (!base || !probe(context, crs, probes, expected)) return {};

    PROJ_CRS_LIST_PARAMETERS* parameters = proj_get_crs_list_parameters_create();
    PJ_TYPE projected = PJ_TYPE_PROJECTED_CRS;
    parameters->types = &projected;
    parameters->typesCount = 1;
    parameters->bbox_valid = 1;
    parameters->west_lon_degree = west;
    parameters->south_lat_degree = south;
    parameters->east_lon_degree = east;
    parameters->north_lat_degree = north;
    // Keeps only entries whose area of use holds the whole box, so every probe also lies inside
    // the candidate's own area.
    parameters->crs_area_of_use_contains_bbox = 1;
    parameters->allow_deprecated = 0;
    int count = 0;
    PROJ_CRS_INFO** list =
        proj_get_crs_info_list_from_database(context, "EPSG", parameters, &count);
    proj_get_crs_list_parameters_destroy(parameters);
    std::string found;
    for (int i = 0; list && i < count && found.empty(); ++i) {
        const Object candidate(
            proj_create_from_database(context, "EPSG", list[i]->code, PJ_CATEGORY_CRS, 0, nullptr));
        std::array<Axis, 2> axes;
        // These checks come before the probe, which has to build a transformation. isWorldFrame
        // lets axes without a direction pass, so the compass test drops candidates whose first
        // axis names none.
        if (!candidate || !axesOf(context, candidate.get(), axes) || !isWorldFrame(axes) ||
            !isCompass(axes[0].direction))
            continue;
        const Object candidateBase(proj_crs_get_geodetic_crs(context, candidate.get()));
        // Each CRS is probed from its own geodetic CRS, so the same projection on another datum
        // could give equal numbers. Requiring equivalent bases rules out such a match.
        if (!candidateBase ||
            !proj_is_equivalent_to(base.get(), candidateBase.get(), PJ_COMP_EQUIVALENT))
            continue;
        double grid[3][2];
        if (!probe(context, candidate.get(), probes, grid)) continue;
        bool same = true;
        // All six values must agree within a millimetre; the first candidate that does ends the
        // search.
        for (std::size_t k = 0; k < 3; ++k)
            same = same && std::abs(grid[k][0] - expected[k][0]) < 1e-3 &&
                   std::abs(grid[k][1] - expected[k][1]) < 1e-3;
        if (same) found = std::string("EPSG:") + list[i]->code + " (" + list[i]->name + ")";
    }
    proj_crs_info_list_destroy(list);
    return found;
}

std::string describe(const std::array<Axis, 2>& axes) {
    std::string text;
    for (const Axis& axis : axes)
        text += (text.empty() ? "" : ", ") + axis.name + " pointing " + axis.direction + " in " +
                axis.unit;
    return text;
}

}  // namespace

bool checkWorldAxes(PJ_CONTEXT* context, const PJ* horizontal, std::string& error) {
    const PJ_TYPE type = proj_get_type(horizontal);
    if (type != PJ_TYPE_PROJECTED_CRS && type != PJ_TYPE_ENGINEERING_CRS) return true;
    std::array<Axis, 2> axes;
    // Axes that cannot be read also pass: only a frame known to differ is refused.
    if (!axesOf(context, horizontal, axes) || isWorldFrame(axes)) return true;
    error = "its axes are " + describe(axes) +
            ", but the world frame is metres with x east and y north: ";
    // An engineering CRS is tied to no geodetic CRS from which probes could be projected, so it
    // gets just the general advice.
    const std::string variant =
        type == PJ_TYPE_PROJECTED_CRS ? worldFrameVariant(context, horizontal) : std::string();
    error += variant.empty() ? "give a CRS in metres with east and north axes"
                             : "give " + variant + ", the same grid that way";
    return false;
}

}  // namespace qnworld::crs
