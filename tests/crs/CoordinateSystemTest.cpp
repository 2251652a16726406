#include <gtest/gtest.h>

#include "crs/CoordinateSystem.h"

namespace qnworld::crs {
namespace {

TEST(CoordinateSystem, EveryFormOfDefinitionGivesOneLineWktAndTheCodesItHas) {
    const struct {
        const char* text;
        const char* name;
        const char* wktStart;
        // 0 stands for "no EPSG code found", as in the +proj and LOCAL_CS rows. The vertical code
        // is 0 likewise when the definition has no height part.
        int horizontal;
        bool projected;
        int vertical;
    } cases[] = {
        {"EPSG:25832", "ETRS89 / UTM zone 32N", "PROJCS[\"ETRS89 / UTM zone 32N\"", 25832, true, 0},
        {"etrs89 / utm zone 32n", "ETRS89 / UTM zone 32N", "PROJCS[", 25832, true, 0},
        {"EPSG:25832+7837", "ETRS89 / UTM zone 32N + DHHN2016 height", "COMPD_CS[", 25832, true,
         7837},
        // No identifier, and not the EPSG entry exactly (no datum name).
        {"+proj=utm +zone=32 +ellps=GRS80 +units=m +type=crs", "unknown", "PROJCS[\"unknown\"", 0,
         true, 0},
        {"EPSG:4978", "WGS 84", "GEOCCS[", 4978, false, 0},
        {"LOCAL_CS[\"site\",UNIT[\"metre\",1]]", "site", "LOCAL_CS[\"site\"", 0, false, 0},
    };
    for (const auto& c : cases) {
        CoordinateSystem crs;
        std::string error;
        ASSERT_TRUE(resolveCoordinateSystem(c.text, crs, error)) << c.text << ": " << error;
        // The definition stays as typed, while the name takes the spelling of the EPSG entry:
        // "etrs89 / utm zone 32n" is kept in lower case here but is named "ETRS89 / UTM zone 32N".
        EXPECT_EQ(crs.definition, c.text);
        EXPECT_EQ(crs.name, c.name) << c.text;
        // rfind from position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(crs.wkt.rfind(c.wktStart, 0), 0u) << c.text << ": " << crs.wkt;
        EXPECT_EQ(crs.wkt.find('\n'), std::string::npos) << c.text;
        EXPECT_EQ(crs.horizontalEpsg, c.horizontal) << c.text;
        EXPECT_EQ(crs.horizontalProjected, c.projected) << c.text;
        EXPECT_EQ(crs.verticalEpsg, c.vertical) << c.text;
    }
}

// A WKT without its identifiers, read back: PROJ finds the EPSG entry it is.
TEST(CoordinateSystem, WktWithoutIdentifiersIsRecognisedAsItsEpsgEntry) {
    CoordinateSystem utm;
    std::string error;
    ASSERT_TRUE(resolveCoordinateSystem("EPSG:25832", utm, error)) << error;
    std::string bare = utm.wkt;
    // The identifier of the whole CRS is the last element inside PROJCS, so it ends the text
    // together with the closing bracket. Identifiers on nested elements are not touched.
    const std::string last = ",AUTHORITY[\"EPSG\",\"25832\"]]";
    // Without this check a WKT with another ending would be cut in the wrong place below, and the
    // second resolve would fail for a misleading reason.
    ASSERT_EQ(bare.substr(bare.size() - last.size()), last);
    // The text cut off includes the bracket that closes PROJCS, so one is put back.
    bare.replace(bare.size() - last.size(), last.size(), "]");
    CoordinateSystem again;
    ASSERT_TRUE(resolveCoordinateSystem(bare, again, error)) << error;
    EXPECT_EQ(again.name, "ETRS89 / UTM zone 32N");
    EXPECT_EQ(again.horizontalEpsg, 25832);
}

// A CRS bound to WGS 84 by +towgs84 is of the kind it wraps, and its WKT
// keeps the shift.
TEST(CoordinateSystem, ABoundCrsIsOfTheKindItWrapsAndKeepsItsShift) {
    CoordinateSystem crs;
    std::string error;
    ASSERT_TRUE(resolveCoordinateSystem(
        "+proj=utm +zone=32 +ellps=intl +towgs84=-87,-98,-121 +units=m +type=crs", crs, error))
        << error;
    EXPECT_TRUE(crs.horizontalProjected);
    EXPECT_EQ(crs.wkt.rfind("PROJCS[", 0), 0u) << crs.wkt;
    // The comma after -121 is part of the match: the three shifts given are followed by further
    // parameters in the WKT.
    EXPECT_NE(crs.wkt.find("TOWGS84[-87,-98,-121,"), std::string::npos) << crs.wkt;
}

TEST(CoordinateSystem, RefusesWhatACloudInMetresCannotBeIn) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"EPSG:4326", "a geographic CRS"},
        {"EPSG:4979", "a geographic CRS"},
        {"EPSG:4326+5773", "a geographic CRS"},
        {"+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +type=crs", "a geographic CRS"},
        {"EPSG:7837", "a vertical CRS only"},
        {"+proj=utm +zone=32", "not a coordinate reference system"},
        {"EPSG:99999", "unknown coordinate reference system"},
        {"", "unknown coordinate reference system"},
        {"foo", "PROJ's nearest is \"Amersfoort\""},
        // The hint keeps the axis order the name asks for: easting first
        // unless it says otherwise.
        {"ETRS89 / UTM zone 32", "PROJ's nearest is \"ETRS89 / UTM zone 32N\")"},
        {"ETRS89 / UTM zone 32N (N-E", "PROJ's nearest is \"ETRS89 / UTM zone 32N (N-E)\")"},
    };
    for (const auto& c : cases) {
        CoordinateSystem crs;
        std::string error;
        EXPECT_FALSE(resolveCoordinateSystem(c.text, crs, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
}

// The world frame is metres with x east and y north: other units and
// southing or westing axes are refused, with the EPSG entry that is the same
// grid in that frame where there is one.
TEST(CoordinateSystem, RefusesAFrameNotInMetresEastAndNorthNamingTheVariantThatIs) {
    const struct {
        const char* text;
        const char* found;
        const char* fix;
    } refused[] = {
        {"EPSG:5513", "Southing pointing south in metre, Westing pointing west in metre",
         "give EPSG:5514 (S-JTSK / Krovak East North), the same grid that way"},
        {"EPSG:2065", "Southing pointing south in metre",
         "give EPSG:5221 (S-JTSK (Ferro) / Krovak East North), the same grid that way"},
        {"EPSG:2272", "Easting pointing east in US survey foot",
         "give EPSG:32129 (NAD83 / Pennsylvania South), the same grid that way"},
        {"EPSG:2272+6360", "in US survey foot", "give EPSG:32129"},
        {"LOCAL_CS[\"site\",UNIT[\"foot\",0.3048]]", "in foot",
         "give a CRS in metres with east and north axes"},
    };
    for (const auto& c : refused) {
        CoordinateSystem crs;
        std::string error;
        EXPECT_FALSE(resolveCoordinateSystem(c.text, crs, error)) << c.text;
        EXPECT_EQ(error.rfind("its axes are ", 0), 0u) << c.text << ": " << error;
        EXPECT_NE(error.find(c.found), std::string::npos) << c.text << ": " << error;
        EXPECT_NE(error.find("but the world frame is metres with x east and y north: " +
                             std::string(c.fix)),
                  std::string::npos)
            << c.text << ": " << error;
    }
    // East and north in either order, and polar grids whose axes both run
    // "north" along two meridians, are that frame.
    for (const char* text : {"EPSG:3044", "EPSG:3035", "EPSG:3031", "EPSG:5514", "EPSG:32129"}) {
        CoordinateSystem crs;
        std::string error;
        EXPECT_TRUE(resolveCoordinateSystem(text, crs, error)) << text << ": " << error;
    }
}

}  // namespace
}  // namespace qnworld::crs
