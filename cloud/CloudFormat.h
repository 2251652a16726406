#pragma once
#include <string>

namespace qnworld::cloud {

// World-cloud file formats, chosen by the output file's extension (ASCII
// letters compared without case):
//   .ply  binary little-endian; per vertex x, y, z (double), red, green,
//         blue (uchar), line, point (int), time (double), intensity (float)
//   .csv  text with a header line: x,y,z,red,green,blue,line,point,time
//   .xyz  text, space separated, no header: x y z red green blue
//   .las  LAS 1.4, point format 7 (GPS time and RGB), or LAS 1.2, point
//         format 3; scale 0.001 m, offset in whole metres so survey
//         coordinates keep millimetres; intensity scaled to 16 bits
// Text formats use '.' as decimal separator whatever the locale.
enum class CloudFormat { ePly, eCsv, eXyz, eLas };

// False (format untouched) for any other extension or none.
bool cloudFormatFromPath(const std::string& path, CloudFormat& format);
const char* cloudFormatExtension(CloudFormat format);

}  // namespace qnworld::cloud
