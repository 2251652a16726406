/*
 * Writes output files through a temporary that is renamed onto the target once complete, and
 * checks a target's folder beforehand. The check only reports the state at that moment, so the
 * write still handles its own failures.
 */
#include "cli/AtomicFile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <system_error>

namespace qnworld::app {

namespace fs = std::filesystem;

namespace {

// The first file of process 4711 for out.las gets out.las.tmp-4711-0. Keeping the target's folder
// keeps both names on one file system, which rename needs.
std::string temporaryNameFor(const std::string& path) {
    // Unique across the threads of this process and across processes, so
    // parallel runs writing beside each other never share a temporary.
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// A bare file name such as a.las has no parent path and means the current folder.
std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

bool checkOutputFolder(const std::string& path, std::string& error) {
    const std::string folder = folderOf(path);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "output folder " + folder + " does not exist";
        return false;
    }
    // Creating a file takes both write and search permission on the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write to output folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& path,
                         const std::function<bool(std::ostream&, std::string&)>& write,
                         std::string& error) {
    const std::string temporary = temporaryNameFor(path);
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    if (!stream) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // File formats are not localised: no digit grouping, '.' as decimal point.
    stream.imbue(std::locale::classic());
    std::string writeError;
    bool ok = false;
    // The stream is closed and the temporary removed before the exception travels on; the
    // error_code overload keeps the removal from throwing a second one.
    try {
        ok = write(stream, writeError);
    } catch (...) {
        stream.close();
        std::error_code ec;
        fs::remove(temporary, ec);
        throw;
    }
    // Closing writes out what is still buffered, so a full disk may show only now; the state is
    // therefore tested after it and before the rename.
    stream.close();
    if (ok && stream.fail()) {
        writeError = "cannot write " + path + ": " + std::strerror(errno);
        ok = false;
    }
    std::error_code ec;
    if (ok) {
        // Replaces an existing target in one step, so readers see the old file or the new one.
        fs::rename(temporary, path, ec);
        if (ec) {
            writeError = "cannot rename " + temporary + " to " + path + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) {
        // Also reached when the rename failed; `ec` can be reused because its message has already
        // been copied.
        fs::remove(temporary, ec);
        error = writeError.empty() ? "cannot write " + path : writeError;
    }
    return ok;
}

}  // namespace qnworld::app
