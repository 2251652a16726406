/*
 * Holds a PROJ context whose error messages land in lastError_, where reason() picks them up and
 * clears them. createCrs() uses this to explain a failed lookup, and refuses a CRS that a name
 * search found under another name.
 */
#include "crs/ProjContext.h"

#include "crs/CrsText.h"

namespace qnworld::crs {

ProjContext::ProjContext() : context_(proj_context_create()) {
    if (!context_) return;
    proj_log_level(context_, PJ_LOG_ERROR);
    // PROJ keeps `this` for the callback, so the object must stay at its address while the context
    // lives.
    proj_log_func(context_, this, [](void* self, int level, const char* message) {
        if (level == PJ_LOG_ERROR && message) static_cast<ProjContext*>(self)->lastError_ = message;
    });
}

ProjContext::~ProjContext() {
    if (context_) proj_context_destroy(context_);
}

std::string ProjContext::reason(int errorCode) {
    std::string text = lastError_;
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

PJ* ProjContext::createCrs(const std::string& text, std::string& what) {
    PJ* crs = proj_create(context_, text.c_str());
    if (!crs) {
        what = "unknown coordinate reference system (" + reason(proj_context_errno(context_)) + ")";
        return nullptr;
    }
    if (isNameLookup(text) && !sameName(proj_get_name(crs), text)) {
        const char* nearest = proj_get_name(crs);
        what = std::string("no coordinate reference system of that name (PROJ's nearest is \"") +
               (nearest ? nearest : "") + "\"); give its exact name or an authority code";
        // `nearest` points into crs, so the message is built before this.
        proj_destroy(crs);
        return nullptr;
    }
    return crs;
}

}  // namespace qnworld::crs
