/*
 * Splits the search path PROJ reports into folders and settles on the first that holds an entry
 * named proj.db, looking at its file type without opening it. The folder list that drives the
 * search also fills the message when nothing is found, so that message shows exactly what was
 * tried, in order.
 */
#include "crs/ProjDatabase.h"

#include <proj.h>
#include <sys/stat.h>

#include <vector>

namespace qnworld::crs {

namespace {

std::vector<std::string> searchPath() {
    std::vector<std::string> folders;
    const char* list = proj_info().searchpath;
    const std::string text = list ? list : "";
    // Empty pieces are dropped: "/a::/b" gives "/a" from 0 to 2, nothing at 3, then "/b" from 4 to
    // 6, and start 7 ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        if (end > start) folders.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

bool findProjDatabase(std::string& path, std::string& error) {
    const std::vector<std::string> folders = searchPath();
    for (const std::string& folder : folders) {
        const std::string candidate = folder + "/proj.db";
        struct stat status {};
        // stat follows symbolic links, so a link to a regular file passes, while a dangling link
        // counts as no entry and the search goes on.
        if (stat(candidate.c_str(), &status) != 0) continue;
        if (!S_ISREG(status.st_mode)) {
            error = "the PROJ database cannot be read: " + candidate + " is " +
                    kindOf(status.st_mode) + ", not a file";
            return false;
        }
        path = candidate;
        return true;
    }
    std::string where;
    for (const std::string& folder : folders) where += (where.empty() ? "" : ", ") + folder;
    error = "the PROJ database cannot be read: no proj.db in " +
            (where.empty() ? std::string("PROJ's search path (it is empty)") : where) +
            " (set PROJ_DATA to the folder that holds it)";
    return false;
}

}  // namespace qnworld::crs
