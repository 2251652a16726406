#pragma once
#include <string>

namespace qnworld::crs {

// The coordinate reference system of a world cloud, in the forms cloud files
// carry it.
struct CoordinateSystem {
    std::string definition;  // as the user gave it
    std::string name;        // PROJ's name ("ETRS89 / UTM zone 32N")
    std::string wkt;         // OGC WKT 1 as GDAL writes it, on one line
    // EPSG codes for a GeoTIFF key directory, 0 where there is none: the
    // horizontal system (the CRS itself, or a compound CRS's first part),
    // whether that one is projected (else geocentric or engineering), and the
    // vertical part of a compound CRS.
    int horizontalEpsg = 0;
    bool horizontalProjected = false;
    int verticalEpsg = 0;
};

// Resolves any definition PROJ accepts (an authority code such as
// "EPSG:25832", WKT, PROJJSON, a PROJ string with "+type=crs", or an exact
// name). World clouds hold metres with x east and y north, so a CRS whose
// horizontal axes are angles (geographic) is refused, as is one whose axes
// are in another unit or point south or west (checkWorldAxes), and
// coordinate operations. False with the reason in `error` (without the text
// itself) when PROJ does not know the definition or cannot read its database,
// a name matches only approximately, the CRS is of a kind a cloud cannot be
// in, or it has no WKT 1 form.
bool resolveCoordinateSystem(const std::string& text, CoordinateSystem& crs, std::string& error);

}  // namespace qnworld::crs
