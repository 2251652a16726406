#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace qnworld::sim {

// Reads the JSON file at `path`. False with a one-line error naming the file
// ("cannot open the truth file", "not valid JSON").
bool readTruthJson(const std::string& path, nlohmann::json& json, std::string& error);

// Reads a truth file and builds `truth` with Truth::fromJson. False with a
// one-line error naming the file and what is wrong.
template <class Truth>
bool loadTruthFile(const std::string& path, Truth& truth, std::string& error) {
    nlohmann::json json;
    if (!readTruthJson(path, json, error)) return false;
    std::string detail;
    if (!Truth::fromJson(json, truth, detail)) {
        error = path + ": " + detail;
        return false;
    }
    return true;
}

}  // namespace qnworld::sim
