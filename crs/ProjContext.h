#pragma once
#include <proj.h>

#include <string>

namespace qnworld::crs {

// A PROJ context of its own (one per thread), whose error messages are kept
// for ours instead of going to standard error.
class ProjContext {
public:
    ProjContext();
    ~ProjContext();
    ProjContext(const ProjContext&) = delete;
    ProjContext& operator=(const ProjContext&) = delete;

    // Null when PROJ cannot make a context (no memory).
    PJ_CONTEXT* get() const { return context_; }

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
    PJ_CONTEXT* context_;
    std::string lastError_;
};

}  // namespace qnworld::crs
