/*
 * Opens and parses a truth file, reporting each failure as text with the path.
 */
#include "simulator/TruthFile.h"

#include <fstream>

namespace qnworld::sim {

bool readTruthJson(const std::string& path, nlohmann::json& json, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the truth file";
        return false;
    }
    // With exceptions off, a syntax error gives a discarded value, tested below.
    json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        error = path + ": not valid JSON";
        return false;
    }
    return true;
}

}  // namespace qnworld::sim
