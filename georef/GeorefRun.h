#pragma once
#include <string>
#include <vector>

#include "common/WorldPoint.h"
#include "georef/GeorefOptions.h"
#include "georef/GeorefSummary.h"
#include "georef/PointSink.h"

namespace qnworld::georef {

// Opens the scan with the stand-in reader, installs the dynamic-world
// plug-in on it and reads every point of every line through the reader, so
// that the plug-in's hooks turn it into world coordinates. Points without a
// range are left out, and so are points beyond the gap limit. False with
// one line in `error` (naming the scan) when the scan cannot be read, does
// not qualify for the plug-in, breaks a rule of `options.strict`
// (georef/SensorFileCheck.h, georef/CloudRules.h) or has no point left; `points` and `summary` are
// then unspecified. `warnings` receives remarks worth a user's attention (what the strict rules let
// pass, a log asked for that could not be opened). The points go to `sink` as each line is done, so
// that memory does not grow with the scan; a false result may come after some points went.
bool georeferenceScan(const std::string& scanPath, const GeorefOptions& options, PointSink& sink,
                      GeorefSummary& summary, std::vector<std::string>& warnings,
                      std::string& error, const LineProgress& progress = {});

// The same, with the points gathered in `points`.
bool georeferenceScan(const std::string& scanPath, const GeorefOptions& options,
                      std::vector<WorldPoint>& points, GeorefSummary& summary,
                      std::vector<std::string>& warnings, std::string& error,
                      const LineProgress& progress = {});

}  // namespace qnworld::georef
