#pragma once
#include <proj.h>

#include <string>

namespace qnworld::crs {

// A PROJ context of its own (one per thread), whose error messages are kept
// for ours instead of going to standard error, and whose database is opened
// at once: a proj.db that is missing, broken or no regular file is told as
// that, never later as an unknown CRS.
class ProjContext {
public:
    ProjContext();
    ~ProjContext();
    ProjContext(const ProjContext&) = delete;
    ProjContext& operator=(const ProjContext&) = delete;

    // Null when the context is not usable: PROJ cannot make one (no memory),
    // or cannot read its database. `failure` then says which, in one line.
    PJ_CONTEXT* get() const { return failure_.empty() ? context_ : nullptr; }
    const std::string& failure() const { return failure_; }

    // PROJ's reason for the last failure: the message it gave, else the text
    // of `errorCode` (from proj_errno or proj_context_errno), without the name
    // of the PROJ call; "no reason given" when there is neither. The message
    // is used up.
    std::string reason(int errorCode);
    // Drops a message left by earlier calls, before a call whose failure is
    // told by its error code.
    void forgetReason() { lastError_.clear(); }

    // The CRS `text` defines (caller destroys it), or null with the reason in
    // `what`: PROJ does not know the text, or it is a name PROJ matches only
    // approximately.
    PJ* createCrs(const std::string& text, std::string& what);

private:
    // The name of `nearest`, PROJ's nearest match for the name `text`; or,
    // when that is a projected CRS whose axis order is not the one `text`
    // asks for (northing first only where it says so, as in "(N-E)"), the
    // first of PROJ's close matches that has it.
    std::string nearestName(const std::string& text, const PJ* nearest);
    // The first axis of `crs` points north and the second east.
    bool isNorthingFirst(const PJ* crs);

    PJ_CONTEXT* context_;
    std::string lastError_;
    std::string failure_;
};

}  // namespace qnworld::crs
