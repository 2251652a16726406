#pragma once
#include <proj.h>

#include <string>

namespace qnworld::crs {

// The plug-in's world is metres, right-handed, x east and y north. True when
// the horizontal CRS `horizontal` gives that frame: a projected or
// engineering CRS whose two axes are in metres and point east and north (in
// either order: positions are written easting first), or one whose axes say
// no direction. Other kinds (geocentric) are not judged here. False with one
// line in `error` naming the axes and units found, and, for a projected CRS,
// the EPSG entry that is the same grid in metres, east and north, where the
// database has one (EPSG:5514 for EPSG:5513).
bool checkWorldAxes(PJ_CONTEXT* context, const PJ* horizontal, std::string& error);

}  // namespace qnworld::crs
