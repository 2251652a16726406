#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "common/WorldPoint.h"
#include "simulator/Simulator.h"
#include "support/TestSupport.h"

namespace qnworld::sim::test {

using qnworld::WorldPoint;

// Simulates into `folder`; fails the test on error.
SimulatedFiles simulateInto(const SimulationOptions& options, const std::filesystem::path& folder);
// Opens the scan with the stand-in reader, installs the plug-in and walks
// every line and point through the reader, as a host does.
std::vector<WorldPoint> georeference(const std::string& scanPath);

}  // namespace qnworld::sim::test
