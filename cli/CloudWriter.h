#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "common/WorldPoint.h"

namespace qnworld::app {

// World-cloud file formats, chosen by the output file's extension (ASCII
// letters compared without case):
//   .ply  binary little-endian; per vertex x, y, z (double), red, green,
//         blue (uchar), line, point (int), time (double)
//   .csv  text with a header line: x,y,z,red,green,blue,line,point,time
//   .xyz  text, space separated, no header: x y z red green blue
//   .las  LAS 1.4, point format 7 (GPS time and RGB), scale 0.001 m,
//         offset in whole metres so survey coordinates keep millimetres
// Text formats use '.' as decimal separator whatever the locale.
enum class CloudFormat { Ply, Csv, Xyz, Las };

// False (format untouched) for any other extension or none.
bool cloudFormatFromPath(const std::string& path, CloudFormat& format);
const char* cloudFormatExtension(CloudFormat format);

// Encoders onto an open binary stream. False with `error` when the points
// cannot be represented (LAS: non-finite coordinates, extent beyond the
// 32-bit integer range at 0.001 m).
bool writePly(std::ostream& stream, const std::vector<WorldPoint>& points, std::string& error);
bool writeText(std::ostream& stream, const std::vector<WorldPoint>& points, CloudFormat format,
               std::string& error);
bool writeLas(std::ostream& stream, const std::vector<WorldPoint>& points, std::string& error);

// Writes the cloud to `path` in the format of its extension, complete or not
// at all (see StagedFile). False with `error` naming the file.
bool writeCloud(const std::string& path, const std::vector<WorldPoint>& points, std::string& error);

}  // namespace qnworld::app
