#pragma once
#include <CLI/CLI.hpp>

namespace qnworld::app {

// Option checks for numbers given as text. CLI11's own range checks quote
// the largest double in their message and let "inf" and "nan" through.

// A finite number above zero, or at least zero.
CLI::Validator finiteNumber(bool zeroAllowed);

// A finite number from `low` to `high`, both included.
CLI::Validator numberWithin(double low, double high);

}  // namespace qnworld::app
