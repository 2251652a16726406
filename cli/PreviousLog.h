#pragma once
#include <string>

namespace qnworld::app {

// The log a run of the plug-in would replace, moved aside under a hidden
// name beside it before the run: the plug-in opens its log by name and
// empties it, so a failed run would else leave only its own partial log in
// place of the last good one. Unless kept(), the destructor moves the
// previous log back over whatever the run left; kept() drops it.
class PreviousLog {
public:
    // Moves `log` aside when it is a regular file of that one name; else
    // (absent, a link, a file of several names) nothing is done.
    explicit PreviousLog(std::string log);
    PreviousLog(const PreviousLog&) = delete;
    PreviousLog& operator=(const PreviousLog&) = delete;
    ~PreviousLog();

    // The run succeeded: its log stays, the previous one goes.
    void kept();

private:
    std::string log_;
    std::string aside_;  // empty when nothing was moved
};

}  // namespace qnworld::app
