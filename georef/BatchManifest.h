#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace qnworld::georef {

// One scan of a batch run, its paths absolute.
struct BatchItem {
    std::string scan;
    std::string output;    // the cloud; the manifest's, or the scan's name with .ply
    std::string sensors;   // a sensor position file to read instead of the one beside the scan
    std::size_t line = 0;  // in the manifest, from 1
};

// Reads the manifest at `path`: one scan a line, its fields separated by tabs (the scan, then
// optionally the output cloud and a sensor position file; an empty field keeps the default),
// so that paths may hold spaces. Blank lines and lines starting with '#' are skipped; a
// relative path is taken from the manifest's folder. Every fault found goes to `errors`, one
// line each ("MANIFEST:LINE: what"), before anything is run: a line of more than three fields
// or without a scan, a scan or sensor position file that is not there, an output of an unknown
// format, an output named twice or naming a scan or sensor position file of the manifest (one
// file however spelled, as RunFiles compares). True when there was none.
bool readBatchManifest(const std::string& path, std::vector<BatchItem>& items,
                       std::vector<std::string>& errors);

}  // namespace qnworld::georef
