// The trajectory command through the tool's entry point: what it writes for
// each kind of column, unit and heading, and how it refuses bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli/AppHarness.h"
#include "cli/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

using clitest::runTool;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Angles are written in radians, so expected values given in degrees are multiplied by this.
constexpr double kDegree = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;

// The values of one attribute, in file order.
std::vector<double> values(const std::string& xml, const std::string& element) {
    // This is a plain text search, not an XML parse: it matches only where value is the element's
    // first attribute, after a single space. The result stays empty when the element is absent,
    // which is how a file without a flag group shows up. std::stod throws on text that doesn't
    // begin with a number, so a malformed value ends the test.
    std::vector<double> found;
    const std::string opening = "<" + element + " value=\"";
    // Each search resumes inside the value just read, so the same opening can't match twice.
    for (std::size_t at = xml.find(opening); at != std::string::npos; at = xml.find(opening, at)) {
        at += opening.size();
        const std::size_t end = xml.find('"', at);
        found.push_back(std::stod(xml.substr(at, end - at)));
    }
    return found;
}

// Parallel columns: index i in each vector belongs to the same sample, in file order. flags is
// empty when the file has no flag values.
struct Written {
    std::vector<double> times, angles, x, y, z, flags;
};

Written written(const std::string& xml) {
    // Each sensor's group repeats the times; the AngleZ group comes first.
    std::vector<double> times = values(xml, "data_sync");
    // The angles occur once per sample, so their count is the sample count. Two samples in four
    // sensor groups would give eight data_sync values, of which the first two are kept. If there
    // were fewer times than angles, resize would pad with zeros and the comparison of times would
    // normally expose it.
    const std::size_t n = values(xml, "data_angle").size();
    times.resize(n);
    return {times,
            values(xml, "data_angle"),
            values(xml, "data_x"),
            values(xml, "data_y"),
            values(xml, "data_z"),
            values(xml, "data_flag")};
}

// Runs the tool once for each case and compares the samples read back from the written file. The
// expected angle is the azimuth less a quarter turn, whatever form the heading had in the CSV.
TEST(TrajectoryCommand, ColumnsUnitsAndHeadingsBecomeTheSamples) {
    struct Case {
        const char* name;
        const char* csv;
        std::vector<std::string> options;
        Written expected;
    };
    // Azimuth 90 gives angle 0 and azimuth 0 gives -pi/2. A yaw of 30 is azimuth 60, hence -30
    // degrees. Angles aren't wrapped into a half-open turn: azimuth 270 comes out as +pi. In the
    // space-delimited case leading and repeated blanks form no empty columns, so 100 is still
    // column 1 and becomes 1 m from centimetres. In the tab case the quoted tab stays inside the
    // note field and doesn't shift the columns after it.
    const Case cases[] = {
        {"defaults: metres, azimuth in degrees from grid north",
         "time,x,y,z,heading\n5,1000,2000,3,90\n6.25,1001,2000.5,3.5,0\n",
         {},
         {{5, 6.25}, {0.0, -kHalfPi}, {1000, 1001}, {2000, 2000.5}, {3, 3.5}, {}}},
        {"millimetres, radians",
         "time,x,y,z,heading\n5,1500,-250,100,0.5\n",
         {"--unit", "mm", "--angle-unit", "rad"},
         {{5}, {0.5 - kHalfPi}, {1.5}, {-0.25}, {0.1}, {}}},
        {"yaw counter-clockwise from east",
         "time,x,y,z,heading\n5,0,0,0,30\n",
         {"--heading-kind", "yaw"},
         {{5}, {-30 * kDegree}, {0}, {0}, {0}, {}}},
        {"no header, columns by position, spaces, centimetres",
         "  100 200 300  45   5 \n 1 2 3 -45 6\n",
         {"--no-header", "--delimiter", "space", "--unit", "cm", "--time", "5", "--x", "1", "--y",
          "2", "--z", "3", "--heading", "4"},
         {{5, 6},
          {45 * kDegree - kHalfPi, -45 * kDegree - kHalfPi},
          {1, 0.01},
          {2, 0.02},
          {3, 0.03},
          {}}},
        {"names in any case and quoted, tabs, other columns passed over",
         "\"Heading\"\tnote\t\"TIME\"\tX\tY\tZ\n10\t\"a\tb\"\t1.5\t7\t8\t9\n",
         {"--delimiter", "tab"},
         {{1.5}, {10 * kDegree - kHalfPi}, {7}, {8}, {9}, {}}},
        {"named columns and a flag column",
         "t;e;n;h;az;f\n1;10;20;30;180;0\n2;11;21;31;270;1\n",
         {"--delimiter", ";", "--time", "t", "--x", "e", "--y", "n", "--z", "h", "--heading", "az",
          "--flag", "f"},
         {{1, 2}, {kHalfPi, 2 * kHalfPi}, {10, 11}, {20, 21}, {30, 31}, {0, 1}}},
    };
    TempDir dir;
    // The cases share both paths, so each one overwrites the CSV and the output of the one before.
    for (const Case& c : cases) {
        const std::string csv = (dir.path() / "traj.csv").string();
        const std::string out = (dir.path() / "scan.user.qnpos").string();
        writeFile(csv, c.csv);
        std::vector<std::string> args = {"trajectory", csv, "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runTool(args);
        // A refused run leaves the output file as it was, so going on would compare this case with
        // the samples of the previous one. ASSERT stops the test here instead.
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "sensors " + out + "\n");
        const Written w = written(readFile(out));
        // Times and positions are compared exactly: the conversion and the text in the file must
        // bring back the very same double, for example 1500 mm as 1.5. The angles go through a
        // subtraction of pi/2 and a degree conversion, so they get the few units in the last place
        // that EXPECT_DOUBLE_EQ allows.
        EXPECT_EQ(w.times, c.expected.times) << c.name;
        // The loop below indexes the expected angles by the number of written ones, so the sizes
        // must agree before it runs.
        ASSERT_EQ(w.angles.size(), c.expected.angles.size()) << c.name;
        for (std::size_t i = 0; i < w.angles.size(); ++i)
            EXPECT_DOUBLE_EQ(w.angles[i], c.expected.angles[i]) << c.name << " " << i;
        EXPECT_EQ(w.x, c.expected.x) << c.name;
        EXPECT_EQ(w.y, c.expected.y) << c.name;
        EXPECT_EQ(w.z, c.expected.z) << c.name;
        EXPECT_EQ(w.flags, c.expected.flags) << c.name;
        // The Flag sensor group must be there exactly when a flag column was chosen; an empty
        // group would fail here even though the vector of flags would still match.
        EXPECT_EQ(readFile(out).find("<sensor_id>Flag</sensor_id>") != std::string::npos,
                  !c.expected.flags.empty())
            << c.name;
    }
}

// A platform at 20 m/s turning 10 degrees a second, at 10 Hz, read with the
// wrong unit, still imports but warns, naming the option that likely gave it.
TEST(TrajectoryCommand, UnitMistakesWarnNamingTheOption) {
    // Each step is 2 m and 1 degree in 0.1 s, which gives the 20 m/s and the 10 degrees a second.
    const std::string metres =
        "time,x,y,z,heading\n0,1000,2000,3,90\n0.1,1002,2000,3,91\n0.2,1004,2000,3,92\n";
    // The same track with its positions multiplied by 1000; times and headings are unchanged, so
    // only the unit option decides whether it looks plausible.
    const std::string millimetres =
        "time,x,y,z,heading\n0,1000000,2000000,3000,90\n0.1,1002000,2000000,3000,91\n"
        "0.2,1004000,2000000,3000,92\n";
    struct Case {
        const char* name;
        std::string csv;
        std::vector<std::string> options;
        std::string warning;  // after "warning: CSV: "; empty: none
    };
    // The figures follow from the steps. Metres read as millimetres move 0.002 m in 0.1 s, or 0.02
    // m/s. Millimetres read as metres move 2000 m in 0.1 s, or 20000 m/s. A heading step of 1 read
    // as a radian is 10 rad/s, or 573.0 degrees a second. Three samples make two steps, and both
    // exceed the limit. The first two cases have the right options and must stay silent.
    const Case cases[] = {
        {"metres and degrees as given", metres, {}, ""},
        {"millimetres as given", millimetres, {"--unit", "mm"}, ""},
        {"metres read as millimetres",
         metres,
         {"--unit", "mm"},
         "the platform never moves faster than 0.0200 m/s: positions in metres read with --unit "
         "mm?"},
        {"millimetres read as metres",
         millimetres,
         {},
         "the platform moves at up to 20000.0 m/s between the samples at 0.000 and 0.100 s (2 "
         "steps above 100 m/s): positions in millimetres or centimetres read as metres (--unit mm "
         "or --unit cm)?"},
        {"degrees read as radians",
         metres,
         {"--angle-unit", "rad"},
         "the heading turns at up to 573.0 degrees a second between the samples at 0.000 and "
         "0.100 s (2 steps above 180): headings in degrees read with --angle-unit rad?"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string csv = (dir.path() / "traj.csv").string();
        const std::string out = (dir.path() / "scan.user.qnpos").string();
        writeFile(csv, c.csv);
        std::vector<std::string> args = {"trajectory", csv, "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runTool(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Only the warning lines are picked out, because a successful run may also print its
        // summary on standard error.
        std::vector<std::string> warnings;
        for (const std::string& line : run.errLines())
            if (line.find("warning:") != std::string::npos) warnings.push_back(line);
        // The whole list is compared, so a wrong unit must give its one warning and no second one,
        // and a right unit none at all.
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{"qnworld trajectory: "
                                                                         "warning: " +
                                                                         csv + ": " + c.warning})
            << run.err;
    }
}

// Checks fragments of the XML rather than the whole file. The clock and the PPS window are
// independent options, and one case gives both together.
TEST(TrajectoryCommand, ClockAndPpsWindowGoIntoTheSyncElements) {
    TempDir dir;
    const std::string csv = (dir.path() / "traj.csv").string();
    const std::string out = (dir.path() / "scan.user.qnpos").string();
    writeFile(csv, "time,x,y,z,heading\n13,0,0,0,0\n14,1,0,0,0\n");
    // Without --clock the sync element holds zeros. The hour loses its leading zero, so 09:00:00
    // is written as h="9", while fractions of a second are kept in full. With --pps alone useTime
    // would be 1, as the --pps-show case has it; --pps-mark-only turns it to 0.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> present;
    } cases[] = {
        {{}, {"<sensor_sync h=\"0\" m=\"0\" s=\"0\">time</sensor_sync>"}},
        {{"--clock", "10:15:17.5"},
         {"<sensor_sync h=\"10\" m=\"15\" s=\"17.5\">time</sensor_sync>"}},
        {{"--pps", "13", "15.5", "--pps-show"},
         {"<sensor:start>13</sensor:start>", "<sensor:stop>15.5</sensor:stop>",
          "<sensor:show>1</sensor:show>", "<sensor:useTime>1</sensor:useTime>"}},
        {{"--pps", "13", "14", "--pps-mark-only", "--clock", "09:00:00"},
         {"<sensor:show>0</sensor:show>", "<sensor:useTime>0</sensor:useTime>",
          "<sensor_sync h=\"9\" m=\"0\" s=\"0\">"}},
        {{"--clock", "23:59:59.9999"},
         {"<sensor_sync h=\"23\" m=\"59\" s=\"59.9999\">time</sensor_sync>"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"trajectory", csv, "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runTool(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string xml = readFile(out);
        for (const std::string& text : c.present)
            EXPECT_NE(xml.find(text), std::string::npos) << text;
        // The summary shows the clock as written, never rounded up into 60 s.
        if (c.options.size() == 2) {
            // A case with two options is one with --clock and nothing else, so options[1] is the
            // clock text as typed. With 23:59:59.9999, rounding to three decimals would show
            // 60.000 seconds.
            EXPECT_NE(run.err.find("sync clock " + c.options[1]), std::string::npos) << run.err;
        }
        // The window's element is spelled sensorSync and the clock's sensor_sync, so this search
        // doesn't hit the clock element, which is there in each case. The test for an empty list
        // must come first, as the first case has no options[0].
        EXPECT_EQ(xml.find("sensorSync") != std::string::npos,
                  !c.options.empty() && c.options[0] == "--pps");
    }
    // The window sets every sample's flag anew: the column's values are lost.
    writeFile(csv, "time,x,y,z,heading,f\n13,0,0,0,0,1\n");
    // The only sample is at time 13, the very start of the window, and is counted as inside: the
    // start is inclusive.
    const auto run = runTool({"trajectory", csv, "-o", out, "--flag", "f", "--pps", "13", "14"});
    ASSERT_EQ(run.exitCode, 0);
    // The run still succeeds, and the warning has to be the first line on standard error, ahead of
    // any summary.
    EXPECT_EQ(
        run.errLines().front(),
        "qnworld trajectory: warning: the PPS window sets every sample's flag anew (1 inside, "
        "0 outside); the plug-in does not use the flag column's values");
}

// Every refusal: one line on standard error naming what is wrong, the exit
// code, and the output left as it was (here: an older file of that name).
TEST(TrajectoryCommand, BadInputIsRefusedWithOneLineAndNothingWritten) {
    const std::string header = "time,x,y,z,heading\n";
    // Here the time is the fourth column, after the height, so in the row 95,9,0,1,0 the time is
    // 1. The columns are found by name, so the order is free.
    const std::string geoHeader = "lat,lon,height,time,heading\n";
    const std::vector<std::string> geo = {"--from", "EPSG:4979", "--to", "EPSG:25832"};
    // A case gives the whole CSV text, the options added after the output path, and the single
    // line expected back.
    struct Case {
        std::string csv;
        std::vector<std::string> options;
        int exitCode;
        std::string message;  // after "qnworld trajectory: "; $ is the CSV's path
    };
    const Case cases[] = {
        {"time,x,y,z\n1,0,0,0\n",
         {},
         1,
         "$: line 1: no column named \"heading\" for the heading (the header row has \"time\", "
         "\"x\", \"y\", \"z\")"},
        {"1,0,0,0,0\n",
         {},
         1,
         "$: line 1: no column named \"time\" for the time (the header row has \"1\", \"0\", "
         "\"0\", \"0\", \"0\"); if the first line holds data, give --no-header and choose the "
         "columns by position"},
        {header + "1,0,0,0,0\n2,0,0\n",
         {},
         1,
         "$: line 3, column 4 (z): missing, the line has 3 columns"},
        {header + "1,0,abc,0,0\n", {}, 1, "$: line 2, column 3 (y): \"abc\" is not a number"},
        {header + "1,0,0,0,nan\n", {}, 1, "$: line 2, column 5 (heading): \"nan\" is not a number"},
        {"time;x;y;z;heading\n1;0,5;0;0;0\n",
         {"--delimiter", ";"},
         1,
         "$: line 2, column 2 (x): \"0,5\" is not a number"},
        {header + "1,0,0,0,0\n3,0,0,0,0\n\n2,0,0,0,0\n",
         {},
         1,
         "$: line 5, column 1 (time): time \"2\" is earlier than the time \"3\" of line 3; times "
         "must ascend"},
        {header + "1,0,0,0,0\n2.0,0,0,0,0\n2,0,0,0,0\n",
         {},
         1,
         "$: line 4, column 1 (time): time \"2\" repeats the time \"2.0\" of line 3; times must "
         "ascend"},
        {"time,x,y,z,heading,f\n1,0,0,0,0,1.5\n",
         {"--flag", "f"},
         1,
         "$: line 2, column 6 (f): \"1.5\" is not a whole number"},
        {header + "1,\"0,0,0,0\n", {}, 1, "$: line 2: a quoted field is not closed"},
        {header, {}, 1, "$: no samples after the header row"},
        {"", {}, 1, "$: no header row (the file is empty)"},
        {geoHeader + "95,9,0,1,0\n", geo, 1,
         "$: line 2, column 1 (lat): \"95\" is not a latitude in degrees (-90 .. 90)"},
        {geoHeader + "-50,-171,0,1,0\n",
         {"--from", "EPSG:4979", "--to", "+proj=ortho +lat_0=50 +lon_0=9 +ellps=GRS80 +type=crs"},
         1,
         "$: line 2, columns 1, 2 (lat, lon): PROJ cannot transform -50, -171: Point "
         "outside of projection domain"},
        {geoHeader + "50,9,0,1,0\n",
         {"--from", "EPSG:4979", "--to", "EPSG:99999"},
         2,
         "--to EPSG:99999: unknown coordinate reference system (crs not found)"},
        {geoHeader + "50,9,0,1,0\n",
         {"--from", "EPSG:4979"},
         2,
         "--from and --to go together: the geographic CRS of the file and the projected CRS to "
         "write"},
        {header + "1,0,0,0,0\n",
         {"--lat", "2"},
         2,
         "--lat: latitude, longitude and height need --from and --to"},
        {geoHeader + "50,9,0,1,0\n",
         {"--x", "1", "--from", "EPSG:4979", "--to", "EPSG:25832"},
         2,
         "--x: the positions come from --lat, --lon and --height with --from"},
        {header + "1,0,0,0,0\n",
         {"--north", "true"},
         2,
         "--north true: the grid convergence comes from the projection; give --from and --to"},
        {header + "1,0,0,0,0\n",
         {"--clock", "24:00:00"},
         2,
         "--clock 24:00:00: expected HH:MM:SS or HH:MM:SS.s (00:00:00 to 23:59:59.999)"},
        {header + "1,0,0,0,0\n",
         {"--clock", "-0:00:00"},
         2,
         "--clock -0:00:00: expected HH:MM:SS or HH:MM:SS.s (00:00:00 to 23:59:59.999)"},
        {header + "1,0,0,0,0\n",
         {"--pps", "5", "4"},
         2,
         "--pps: START and STOP are seconds of the sensor time base, START <= STOP"},
        {header + "1,0,0,0,0\n", {"--pps-show"}, 2, "--pps-show needs --pps START STOP"},
        {"1,0,0,0,0\n",
         {"--no-header"},
         2,
         "--no-header: choose the columns by position (--time N)"},
        {header + "1,0,0,0,0\n",
         {"--delimiter", "|"},
         2,
         "--delimiter: | is not one of , ; tab space (see qnworld trajectory --help)"},
        {header + "1,0,0,0,0\n",
         {"--time", "0"},
         2,
         "--time 0: a column is a name from the header row or a position from 1"},
    };
    TempDir dir;
    const std::string csv = (dir.path() / "traj.csv").string();
    const std::string out = (dir.path() / "scan.user.qnpos").string();
    for (const Case& c : cases) {
        writeFile(csv, c.csv);
        // The output exists before the run, so a tool that truncated it before checking its input
        // would be caught below.
        writeFile(out, "older file");
        std::vector<std::string> args = {"trajectory", csv, "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runTool(args);
        std::string expected = "qnworld trajectory: " + c.message;
        // Messages about options don't mention the CSV and have no placeholder, so the replacement
        // is conditional.
        if (const std::size_t at = expected.find('$'); at != std::string::npos)
            expected.replace(at, 1, csv);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_EQ(run.errLines(), std::vector<std::string>{expected});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readFile(out), "older file") << c.message;
        // The folder may hold just the CSV and the older output; a temporary file not removed
        // after the refusal would make it three. The {} is a default-constructed
        // directory_iterator, which is the end iterator.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
            << "a temporary left behind: " << c.message;
    }
}

// Writing over the input is refused as a usage mistake with code 2, while a missing output folder
// and an unreadable input are failures of the run with code 1.
TEST(TrajectoryCommand, RefusesToReplaceItsInputOrWriteIntoAMissingFolder) {
    TempDir dir;
    const std::string csv = (dir.path() / "traj.csv").string();
    writeFile(csv, "time,x,y,z,heading\n1,0,0,0,0\n");
    auto run = runTool({"trajectory", csv, "-o", csv});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errLines(),
              std::vector<std::string>{"qnworld trajectory: " + csv +
                                       ": the output would replace the trajectory"});
    // The refusal has to come before the output is opened, or the trajectory would already be
    // lost.
    EXPECT_EQ(readFile(csv), "time,x,y,z,heading\n1,0,0,0,0\n");
    const std::string missing = (dir.path() / "none" / "scan.user.qnpos").string();
    run = runTool({"trajectory", csv, "-o", missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errLines(),
              std::vector<std::string>{"qnworld trajectory: output folder " +
                                       (dir.path() / "none").string() + " does not exist"});
    run = runTool({"trajectory", (dir.path() / "absent.csv").string(), "-o",
                   (dir.path() / "x.user.qnpos").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errLines(), std::vector<std::string>{
                                  "qnworld trajectory: " + (dir.path() / "absent.csv").string() +
                                  ": cannot read: No such file or directory"});
}

// Mistakes of the target CRS: a position outside its area of use and a
// ballpark transformation warn, naming the file and the fix; a grid whose
// north is far off true north outside its area of use fails, naming the line.
TEST(TrajectoryCommand, CrsMistakesWarnOrFailWithTheFileThePlaceAndTheFix) {
    // The time is the third column in these rows and the height the fourth, unlike in the test of
    // refusals above.
    const std::string geoHeader = "lat,lon,time,height,heading\n";
    // Each message is only the beginning of the expected line, so the rest, such as the exact
    // angle of grid north, isn't pinned. The longitudes -9.1 and 1 lie west of the zone's 6°E,
    // which gives 2 of 2 and 1 of 3. In the last case both rows lie outside the area, and the
    // first of them is the one named.
    const struct {
        const char* rows;
        const char* to;
        int exitCode;
        const char* message;  // $ the file
    } cases[] = {
        {"38.7,-9.1,1,0,0\n38.7,-9.1,2,0,0\n", "EPSG:25832", 0,
         "warning: $: 2 of 2 samples lie outside the area of use of ETRS89 / UTM zone 32N (Europe "
         "between 6°E and 12°E"},
        {"50,9,1,0,0\n50,9,2,0,0\n48,1,3,0,0\n", "EPSG:25832", 0,
         "warning: $: 1 of 3 samples lie outside the area of use of ETRS89 / UTM zone 32N"},
        {"50,9,1,0,0\n", "+proj=utm +zone=32 +ellps=intl +units=m +type=crs", 0,
         "warning: $: PROJ has only a ballpark transformation from EPSG:4979 to +proj=utm "
         "+zone=32 +ellps=intl +units=m +type=crs (a datum shift or height correction left out): "
         "positions or heights may be off by metres; give --from the datum the positions are in"},
        {"50,9,1,0,0\n50,15,2,0,0\n", "EPSG:3263", 1,
         "$: line 2, columns 1, 2: 50, 9 is outside the area of use of WGS 84 / SCAR IMW ST13-16 "
         "(Antarctica - 76°S to 80°S and 108°W to 84°W.), where its grid north is "},
    };
    TempDir dir;
    const std::string csv = (dir.path() / "traj.csv").string();
    const std::string out = (dir.path() / "scan.user.qnpos").string();
    for (const auto& c : cases) {
        writeFile(csv, geoHeader + c.rows);
        writeFile(out, "older file");
        const auto run =
            runTool({"trajectory", csv, "-o", out, "--from", "EPSG:4979", "--to", c.to});
        std::string expected = std::string("qnworld trajectory: ") + c.message;
        // Each message here must contain the placeholder: std::string::replace throws when find
        // returns npos.
        expected.replace(expected.find('$'), 1, csv);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        const std::vector<std::string> lines = run.errLines();
        // Other lines may stand beside the expected one, such as a summary or a further warning,
        // but the expected one must come exactly once.
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.rfind(expected, 0) == 0; }),
            1)
            << run.err;
        // The older file must survive exactly when the run fails; a run that only warns has to
        // replace it.
        EXPECT_EQ(readFile(out) == "older file", c.exitCode != 0) << c.message;
    }
}

// A proj.db under PROJ_DATA that is missing, broken or no file is said to
// be that, with where, by trajectory and georef --crs alike, and a FIFO never
// blocks them.
TEST(TrajectoryCommand, APROJDatabaseThatCannotBeReadIsSaidSoAndWhere) {
    namespace fs = std::filesystem;
    // The name serves both as the folder's name and as the choice of what is put at proj.db below.
    const struct {
        const char* name;
        const char* reason;  // after "the PROJ database cannot be read: ", $ the folder
    } cases[] = {
        {"missing", "no proj.db in "},
        {"fifo", "$/proj.db is a FIFO, not a file"},
        {"folder", "$/proj.db is a folder, not a file"},
        {"broken", "$/proj.db (SQLite error"},
        {"empty", "$/proj.db (SQLite error"},
    };
    TempDir dir;
    const std::string csv = (dir.path() / "traj.csv").string();
    writeFile(csv, "lat,lon,time,height,heading\n50,9,1,0,0\n");
    const std::string out = (dir.path() / "out.txt").string(),
                      err = (dir.path() / "err.txt").string();
    for (const auto& c : cases) {
        const fs::path folder = dir.path() / c.name;
        // Each case has a folder of its own, so nothing is left over from the one before. For
        // "missing" the folder exists but stays empty.
        fs::create_directories(folder);
        const std::string db = (folder / "proj.db").string();
        const std::string name = c.name;
        if (name == "fifo") {
            // Opening a FIFO for reading normally waits until someone opens it for writing, and
            // nobody does here. A tool that simply opened the path would hang.
            ASSERT_EQ(mkfifo(db.c_str(), 0600), 0);
        }
        if (name == "folder") fs::create_directory(db);
        if (name == "broken") std::ofstream(db) << "not a database\n";
        // Creates a file of zero length. The braces matter: with parentheses the statement would
        // declare a new variable called db. SQLite accepts an empty file as a database without
        // tables, so this case differs from the broken one, whose bytes aren't a database at all.
        if (name == "empty") std::ofstream{db};
        std::string reason = c.reason;
        if (const std::size_t at = reason.find('$'); at != std::string::npos)
            reason.replace(at, 1, folder.string());
        reason = "the PROJ database cannot be read: " + reason;
        const char* kept = std::getenv("PROJ_DATA");
        // The text is copied because setenv may invalidate the pointer from getenv. After that,
        // kept only tells whether the variable was set.
        const std::string before = kept ? kept : "";
        setenv("PROJ_DATA", folder.c_str(), 1);
        // The runs and the prefixes below go together by index. The test never creates scan.qns,
        // so georef has to report the database before it complains about the scan.
        const std::vector<std::vector<std::string>> runs = {
            {"trajectory", csv, "-o", (dir.path() / "x.user.qnpos").string(), "--from", "EPSG:4979",
             "--to", "EPSG:25832"},
            {"georef", (dir.path() / "scan.qns").string(), "--crs", "EPSG:25832"}};
        const std::vector<std::string> prefixes = {"qnworld trajectory: ",
                                                   "qnworld georef: --crs EPSG:25832: "};
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // The tool gets 30 seconds, so a run that blocks on the FIFO fails the test instead of
            // hanging it.
            const clitest::ChildRun run =
                clitest::waitTool(clitest::startTool(runs[i], out, err), 30);
            EXPECT_TRUE(run.finished) << name << ": " << runs[i][0] << " blocked";
            EXPECT_EQ(run.exitCode, 2) << name << " " << runs[i][0];
            const std::string message = readFile(err);
            // Only the beginning is compared, since the text after "SQLite error" is left open.
            EXPECT_EQ(message.rfind(prefixes[i] + reason, 0), 0u) << name << ": " << message;
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
            if (name == "missing") {
                // The reason for "missing" has no placeholder, so the folder and the advice about
                // PROJ_DATA are checked here.
                EXPECT_NE(
                    message.find(folder.string() + " (set PROJ_DATA to the folder that holds it)"),
                    std::string::npos)
                    << message;
            }
        }
        // Later tests in this process need the real database again. A variable that wasn't set is
        // removed rather than set to an empty text. The checks in the loop are EXPECT, which carry
        // on after a failure, so a failed check doesn't skip this step.
        if (kept)
            setenv("PROJ_DATA", before.c_str(), 1);
        else
            unsetenv("PROJ_DATA");
    }
}

}  // namespace
