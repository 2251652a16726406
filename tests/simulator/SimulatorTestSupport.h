#pragma once
#include <string>
#include <vector>

#include "common/WorldPoint.h"
#include "simulator/Simulator.h"

namespace qnsim::test {

using qnworld::WorldPoint;

// A fresh empty folder under the test temporary directory.
std::string freshFolder(const std::string& name);
// Simulates into freshFolder(name); fails the test on error.
SimulatedFiles simulateInto(const SimulationOptions& options, const std::string& name);
// Opens the scan with the stand-in reader, installs the plug-in and walks
// every line and point through the reader, as a host does.
std::vector<WorldPoint> georeference(const std::string& scanPath);
std::string readFile(const std::string& path);

}  // namespace qnsim::test
