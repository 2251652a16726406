/*
 * Sets up a PROJ context with a checked database and creates CRS objects in it. Errors that PROJ
 * logs are caught by a callback and held until reason takes them for a message. Setup problems go
 * into a separate text that makes get return null, so callers test get before they create a CRS. A
 * name that matched only roughly is refused, with a suggestion whose axis order fits the request.
 */
#include "crs/ProjContext.h"

#include "crs/CrsText.h"
#include "crs/ProjDatabase.h"

namespace qnworld::crs {

ProjContext::ProjContext() : context_(proj_context_create()) {
    if (!context_) {
        failure_ = "PROJ cannot start (no memory for its context)";
        return;
    }
    proj_log_level(context_, PJ_LOG_ERROR);
    // PROJ keeps `this` for the callback, so the object must stay at its address; copying is
    // deleted. A later error message replaces an earlier one.
    proj_log_func(context_, this, [](void* self, int level, const char* message) {
        if (level == PJ_LOG_ERROR && message) static_cast<ProjContext*>(self)->lastError_ = message;
    });
    std::string database;
    // The context stays allocated after a failure here, and the destructor still frees it.
    if (!findProjDatabase(database, failure_)) return;
    // Named explicitly, PROJ opens the file that was checked, not another.
    if (!proj_context_set_database_path(context_, database.c_str(), nullptr, nullptr))
        failure_ = "the PROJ database cannot be read: " + database + " (" +
                   reason(proj_context_errno(context_)) + ")";
}

ProjContext::~ProjContext() {
    if (context_) proj_context_destroy(context_);
}

std::string ProjContext::reason(int errorCode) {
    std::string text = lastError_;
    // Cleared at once so that this message cannot be given as the reason for a later failure.
    lastError_.clear();
    if (text.empty() && errorCode != 0) {
        if (const char* known = proj_context_errno_string(context_, errorCode)) text = known;
    }
    // "proj_create: unrecognized format" becomes "unrecognized format".
    if (text.rfind("proj_", 0) == 0) {
        const std::size_t colon = text.find(": ");
        if (colon != std::string::npos) text.erase(0, colon + 2);
    }
    return text.empty() ? "no reason given" : text;
}

std::string ProjContext::nearestName(const std::string& text, const PJ* nearest) {
    const char* name = proj_get_name(nearest);
    const bool northingFirst = asksNorthingFirst(text);
    // For anything but a projected CRS, or when the order already fits, the nearest name stands.
    if (proj_get_type(nearest) != PJ_TYPE_PROJECTED_CRS ||
        isNorthingFirst(nearest) == northingFirst)
        return name ? name : "";
    // No authority or type filter, approximate matching on, at most 25 results; the loop picks the
    // first projected one with the wanted order.
    PJ_OBJ_LIST* candidates =
        proj_create_from_name(context_, nullptr, text.c_str(), nullptr, 0, 1, 25, nullptr);
    std::string found;
    for (int i = 0; candidates && i < proj_list_get_count(candidates) && found.empty(); ++i) {
        PJ* candidate = proj_list_get(context_, candidates, i);
        const char* candidateName = candidate ? proj_get_name(candidate) : nullptr;
        if (candidateName && proj_get_type(candidate) == PJ_TYPE_PROJECTED_CRS &&
            isNorthingFirst(candidate) == northingFirst)
            found = candidateName;
        // `found` already holds a copy of the name, which would otherwise go with the candidate.
        proj_destroy(candidate);
    }
    proj_list_destroy(candidates);
    return found.empty() ? std::string(name ? name : "") : found;
}

bool ProjContext::isNorthingFirst(const PJ* crs) {
    PJ* cs = proj_crs_get_coordinate_system(context_, crs);
    const char* direction = nullptr;
    // `direction` is reused: the first axis has to be tested before the second call overwrites it.
    const bool northing = cs &&
                          proj_cs_get_axis_info(context_, cs, 0, nullptr, nullptr, &direction,
                                                nullptr, nullptr, nullptr, nullptr) &&
                          direction && std::string(direction) == "north" &&
                          proj_cs_get_axis_info(context_, cs, 1, nullptr, nullptr, &direction,
                                                nullptr, nullptr, nullptr, nullptr) &&
                          direction && std::string(direction) == "east";
    proj_destroy(cs);
    return northing;
}

PJ* ProjContext::createCrs(const std::string& text, std::string& what) {
    PJ* crs = proj_create(context_, text.c_str());
    if (!crs) {
        what = "unknown coordinate reference system (" + reason(proj_context_errno(context_)) + ")";
        return nullptr;
    }
    // PROJ can succeed on a name with a different CRS, so success alone proves nothing for a name
    // lookup.
    if (isNameLookup(text) && !sameName(proj_get_name(crs), text)) {
        what = "no coordinate reference system of that name (PROJ's nearest is \"" +
               nearestName(text, crs) + "\"); give its exact name or an authority code";
        // Destroyed only after nearestName has used it for the message.
        proj_destroy(crs);
        return nullptr;
    }
    return crs;
}

}  // namespace qnworld::crs
