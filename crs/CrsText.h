#pragma once
#include <string>

namespace qnworld::crs {

// A text that is not an authority code, WKT, PROJJSON or PROJ string. PROJ
// resolves such a text by a name search and takes the nearest match ("foo"
// gives "Amersfoort"), so a caller must check the name it got.
bool isNameLookup(const std::string& text);

// A CRS name that asks for northing before easting, by the "(N-E)" (or
// "(N-zE)") suffix EPSG names give such variants; ASCII case aside.
bool asksNorthingFirst(const std::string& text);

// `name` equals `text`, ASCII letters compared without case; false for null.
bool sameName(const char* name, const std::string& text);

}  // namespace qnworld::crs
