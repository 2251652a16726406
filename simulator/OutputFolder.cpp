/*
 * Prepares the folder for a run's files and joins it with the run's name.
 */
#include "simulator/OutputFolder.h"

#include <filesystem>
#include <system_error>

namespace qnworld::sim {

bool outputBase(const std::string& outDir, const std::string& name, std::string& base,
                std::string& error) {
    std::error_code ec;
    // This overload reports through `ec` instead of throwing, and a folder that already exists is
    // no error.
    if (!outDir.empty()) std::filesystem::create_directories(std::filesystem::u8path(outDir), ec);
    if (ec) {
        error = outDir + ": cannot create the output folder: " + ec.message();
        return false;
    }
    base = (std::filesystem::u8path(outDir) / std::filesystem::u8path(name)).u8string();
    return true;
}

}  // namespace qnworld::sim
