/*
 * Turns a user's definition into the name, WKT and EPSG codes that cloud files carry. The text
 * becomes a PROJ object through ProjContext, any datum-shift wrapper is taken off, and the
 * horizontal part is checked for kind and axes before anything is written out. The wrapped form
 * still supplies the WKT, while the unwrapped parts supply the codes. The PROJ objects are held by
 * a small owner class, so every early return releases them.
 */
#include "crs/CoordinateSystem.h"

#include <proj.h>

#include <cstdlib>
#include <cstring>

#include "crs/ProjContext.h"
#include "crs/WorldAxes.h"

namespace qnworld::crs {

namespace {

// Owns one PJ.
class Object {
public:
    explicit Object(PJ* p = nullptr) : p_(p) {}
    ~Object() { proj_destroy(p_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // The source is emptied so that only one of the two destroys the PJ.
    Object(Object&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    PJ* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    PJ* p_;
};

// The CRS a bound CRS (one with +towgs84 parameters) wraps; any other as it is.
Object unbound(PJ_CONTEXT* context, const PJ* crs) {
    if (!crs) return Object();
    if (proj_get_type(crs) == PJ_TYPE_BOUND_CRS) return Object(proj_get_source_crs(context, crs));
    return Object(proj_clone(context, crs));
}

// Part `index` of a compound CRS, unbound; empty when there is none.
Object part(PJ_CONTEXT* context, const PJ* compound, int index) {
    const Object sub(proj_crs_get_sub_crs(context, compound, index));
    // A part of a compound CRS can itself be bound, so it is unwrapped again; the temporary `sub`
    // is freed on return, while the result is an object of its own.
    return unbound(context, sub.get());
}

bool isGeographic(PJ_TYPE type) {
    return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
}

bool isCrs(PJ_TYPE type) {
    switch (type) {
        case PJ_TYPE_PROJECTED_CRS:
        case PJ_TYPE_COMPOUND_CRS:
        case PJ_TYPE_GEOCENTRIC_CRS:
        case PJ_TYPE_ENGINEERING_CRS:
        case PJ_TYPE_GEOGRAPHIC_2D_CRS:
        case PJ_TYPE_GEOGRAPHIC_3D_CRS:
        case PJ_TYPE_VERTICAL_CRS:
            return true;
        default:
            return false;
    }
}

// The EPSG code of `crs`: its own identifier, or the EPSG entry PROJ finds
// equivalent to it; 0 when there is none.
int epsgCode(PJ_CONTEXT* context, const PJ* crs) {
    const char* authority = proj_get_id_auth_name(crs, 0);
    const char* code = proj_get_id_code(crs, 0);
    // An identifier from another authority does not count and falls through to the search below.
    if (authority && code && std::strcmp(authority, "EPSG") == 0) return std::atoi(code);
    int* confidence = nullptr;
    PJ_OBJ_LIST* candidates = proj_identify(context, crs, "EPSG", nullptr, &confidence);
    int found = 0;
    // Only a first candidate with full confidence (100) is accepted, so a merely similar CRS
    // yields 0 rather than a wrong code. The count is tested before confidence[0] is read.
    if (candidates && proj_list_get_count(candidates) > 0 && confidence[0] == 100) {
        Object best(proj_list_get(context, candidates, 0));
        const char* bestCode = best ? proj_get_id_code(best.get(), 0) : nullptr;
        if (bestCode) found = std::atoi(bestCode);
    }
    proj_int_list_destroy(confidence);
    proj_list_destroy(candidates);
    return found;
}

}  // namespace

bool resolveCoordinateSystem(const std::string& text, CoordinateSystem& crs, std::string& error) {
    // Declared before every Object here, so it is destroyed after them; PROJ objects must not
    // outlive their context.
    ProjContext context;
    PJ_CONTEXT* c = context.get();
    if (!c) {
        error = context.failure();
        return false;
    }
    const Object given(context.createCrs(text, error));
    if (!given) return false;
    // The string belongs to `given`, which lives until the function returns; it is copied into
    // crs.name further down.
    const char* name = proj_get_name(given.get());
    const Object inner = unbound(c, given.get());
    const PJ_TYPE type = inner ? proj_get_type(inner.get()) : PJ_TYPE_UNKNOWN;
    if (!isCrs(type)) {
        error = "not a coordinate reference system (a PROJ string needs +type=crs)";
        return false;
    }
    const Object horizontal =
        type == PJ_TYPE_COMPOUND_CRS ? part(c, inner.get(), 0) : unbound(c, inner.get());
    const PJ_TYPE horizontalType = horizontal ? proj_get_type(horizontal.get()) : PJ_TYPE_UNKNOWN;
    // Testing the horizontal part also refuses a compound CRS made of a geographic CRS and a
    // height.
    if (isGeographic(horizontalType)) {
        error =
            "a geographic CRS (latitude and longitude in degrees), but world clouds hold "
            "metres: give the projected CRS the positions were projected to";
        return false;
    }
    if (horizontalType == PJ_TYPE_VERTICAL_CRS) {
        error = "a vertical CRS only: give a projected or compound CRS";
        return false;
    }
    if (!checkWorldAxes(c, horizontal.get(), error)) return false;

    const char* const options[] = {"MULTILINE=NO", nullptr};
    // Written from `given`, not `inner`, so that a bound CRS keeps its +towgs84 parameters in the
    // WKT.
    const char* wkt = proj_as_wkt(c, given.get(), PJ_WKT1_GDAL, options);
    if (!wkt) {
        error = "PROJ cannot write it as WKT 1 (" + context.reason(proj_context_errno(c)) + ")";
        return false;
    }

    // Reached only after every check has passed: on failure the caller's `crs` is unchanged, on
    // success no old field survives.
    crs = CoordinateSystem{};
    crs.definition = text;
    crs.name = name ? name : text;
    crs.wkt = wkt;
    crs.horizontalEpsg = epsgCode(c, horizontal.get());
    crs.horizontalProjected = horizontalType == PJ_TYPE_PROJECTED_CRS;
    if (type == PJ_TYPE_COMPOUND_CRS) {
        const Object vertical = part(c, inner.get(), 1);
        if (vertical && proj_get_type(vertical.get()) == PJ_TYPE_VERTICAL_CRS)
            crs.verticalEpsg = epsgCode(c, vertical.get());
    }
    return true;
}

}  // namespace qnworld::crs
