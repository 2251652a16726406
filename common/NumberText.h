#pragma once
#include <string>

namespace qnworld {

// Locale-independent number text for file formats: '.' as decimal point,
// no digit grouping, whatever the global or stream locale.
void appendFixed(std::string& out, double value, int decimals);
void appendInteger(std::string& out, long value);

}  // namespace qnworld
