#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace qnworld::app {

// The text of a JSON value. Strings that are not valid UTF-8 (a name read
// from a damaged file, a path in another encoding) have the bad bytes
// replaced by U+FFFD rather than making the dump throw.
inline std::string jsonText(const nlohmann::json& value, int indent = -1) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace qnworld::app
