// The readers of the trajectory formats on small files written by hand, and
// the time base that carries their times onto the scanner's clock.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstring>

#include "support/TestSupport.h"
#include "trajectory/InertialBinary.h"
#include "trajectory/NmeaLog.h"
#include "trajectory/PoseList.h"
#include "trajectory/TimeBase.h"

namespace {

namespace traj = qnworld::trajectory;
using testsupport::TempDir;

// Degrees times this give radians. The inertial record and the azimuths, rolls and pitches of a
// track are in radians, positions in degrees.
constexpr double kDegree = 0.017453292519943295;

// Seventeen doubles of 8 bytes make a record of 136 bytes, the size the reader names when it
// refuses a file. The array reference fixes the count: an 18th value would not compile, a missing
// one would silently become zero.
std::string record(const double (&fields)[17]) {
    std::string bytes;
    for (const double value : fields) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // Shifting takes the lowest byte first whatever the byte order of the host, so the record
        // is little-endian on every machine.
        for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// Frames a body as NMEA asks: the checksum is the exclusive or of the characters between $ and *,
// in two hexadecimal digits. Bodies built here therefore pass the checksum test and fail, if at
// all, for their content.
std::string sentence(const std::string& body) {
    unsigned sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\n", sum);
    return "$" + body + tail;
}

// One attitude, as an inertial record and as a pose: heading 20 degrees
// east of north (platform heading 30, wander 10), nose 5 degrees up, the
// right side 10 degrees down.
TEST(TrajectoryReaders, InertialRecordAndPoseGiveTheAttitudeTheyDescribe) {
    TempDir dir;
    const std::string binary = (dir.path() / "one.out").string();
    // The fields in order: time, latitude, longitude, height, three velocities, roll, pitch,
    // platform heading, wander angle, then six more that stay zero here. Angles go in as radians.
    testsupport::writeFile(
        binary, record({100.0, 48.0 * kDegree, 11.0 * kDegree, 500.0, 0, 0, 0, 10.0 * kDegree,
                        5.0 * kDegree, 30.0 * kDegree, 10.0 * kDegree, 0, 0, 0, 0, 0, 0}));
    traj::TrackSamples inertial;
    std::string error;
    ASSERT_TRUE(traj::readInertialBinary(binary, inertial, error)) << error;
    ASSERT_EQ(inertial.times.size(), 1u);
    EXPECT_TRUE(inertial.geographic);
    // The reader turns latitude and longitude from radians into degrees and keeps latitude first,
    // so x is north and y is east here, unlike the easting and northing of a grid.
    EXPECT_NEAR(inertial.positions[0].x(), 48.0, 1e-12);
    EXPECT_NEAR(inertial.positions[0].y(), 11.0, 1e-12);
    // The wander angle comes off the platform heading: 30 less 10 leaves 20 degrees, still in
    // radians.
    EXPECT_NEAR(inertial.azimuths[0], 20.0 * kDegree, 1e-12);
    EXPECT_NEAR(inertial.rolls[0], 10.0 * kDegree, 1e-12);
    EXPECT_NEAR(inertial.pitches[0], 5.0 * kDegree, 1e-12);

    // The pose's quaternion built from what the body does, in east, north,
    // up: turned to the heading, nose raised, rolled about its own forward
    // axis to the right.
    const Eigen::Quaterniond q =
        Eigen::AngleAxisd((90.0 - 20.0) * kDegree, Eigen::Vector3d::UnitZ()) *
        Eigen::AngleAxisd(-5.0 * kDegree, Eigen::Vector3d::UnitY()) *
        Eigen::AngleAxisd(10.0 * kDegree, Eigen::Vector3d::UnitX());
    // The body's x points forward and its y to the left, so the right side is minus y. The three
    // assertions below check the quaternion itself first; a later failure then lies with the
    // reader and not with this construction.
    const Eigen::Vector3d forward = q * Eigen::Vector3d::UnitX();
    const Eigen::Vector3d right = q * -Eigen::Vector3d::UnitY();
    // East goes first and north second, the reverse of the usual atan2(y, x), which gives the
    // angle clockwise from north.
    ASSERT_NEAR(std::atan2(forward.x(), forward.y()), 20.0 * kDegree, 1e-12);  // azimuth
    ASSERT_NEAR(std::asin(forward.z()), 5.0 * kDegree, 1e-12);                 // nose up
    // The right side's height is -sin(10) * cos(5), about -0.173, so the bound of -0.17 checks
    // both the sign and nearly the whole size of the roll.
    ASSERT_LT(right.z(), -0.17);                                               // right side down
    const std::string list = (dir.path() / "one.poses").string();
    char line[256];
    // Seventeen significant digits carry a double through text unchanged; fewer could spoil the
    // comparison to 1e-12 below. The scalar part w goes last, as the header line says.
    std::snprintf(line, sizeof line, "# t x y z qx qy qz qw\n100 1 2 3 %.17g %.17g %.17g %.17g\n",
                  q.x(), q.y(), q.z(), q.w());
    testsupport::writeFile(list, line);
    traj::TrackSamples pose;
    ASSERT_TRUE(traj::readPoseList(list, false, 1.0, pose, error)) << error;
    ASSERT_EQ(pose.times.size(), 1u);
    EXPECT_EQ(pose.positions[0], Eigen::Vector3d(1, 2, 3));
    // Measured against the inertial result and not against constants: both readers have to share
    // one convention for the signs of heading, roll and pitch.
    EXPECT_NEAR(pose.azimuths[0], inertial.azimuths[0], 1e-12);
    EXPECT_NEAR(pose.rolls[0], inertial.rolls[0], 1e-12);
    EXPECT_NEAR(pose.pitches[0], inertial.pitches[0], 1e-12);
}

TEST(TrajectoryReaders, BadFilesAreRefusedWithTheRecordOrLine) {
    TempDir dir;
    const double good[17] = {100.0, 0.8, 0.2, 500.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    double nan[17];
    std::copy(std::begin(good), std::end(good), nan);
    // Field 4 of the second record starts at byte 136 + 4 * 8 = 168, the offset the message has to
    // give. A bad value is reported by its own byte, not by the start of its record.
    nan[4] = std::nan("");
    double earlier[17];
    std::copy(std::begin(good), std::end(good), earlier);
    // One second back from the record before it. The time is the first field, so its byte is that
    // of the record, 136.
    earlier[0] = 99.0;
    double weekEnd[17];
    std::copy(std::begin(good), std::end(good), weekEnd);
    weekEnd[0] = 604799.5;
    double nextWeek[17];
    std::copy(std::begin(good), std::end(good), nextWeek);
    // A week has 604800 s, so 0.5 follows 604799.5 by one second. The time falls here too, but by
    // nearly a whole week, which the reader takes as the start of the next week and not as
    // disorder.
    nextWeek[0] = 0.5;  // a second after weekEnd
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // empty: read
    };
    const Case cases[] = {
        {"tail", record(good) + std::string(20, '\0'),
         "156 bytes are 1 records of 136 bytes and 20 bytes more"},
        {"empty", "", "no records"},
        {"nan", record(good) + record(nan), "record 2 (byte 168), velocity x is not a finite"},
        {"earlier", record(good) + record(earlier), "record 2 (byte 136), time 99"},
        {"week", record(weekEnd) + record(nextWeek), ""},
    };
    for (const Case& c : cases) {
        const std::string path = (dir.path() / c.name).string();
        testsupport::writeFile(path, c.bytes);
        traj::TrackSamples track;
        std::string error;
        const bool read = traj::readInertialBinary(path, track, error);
        EXPECT_EQ(read, std::string(c.message).empty()) << c.name << ": " << error;
        // An empty message is found in any text, so for the case that is read this line proves
        // nothing and the comparison of `read` above carries the check.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    const std::string quaternion = (dir.path() / "swapped.poses").string();
    testsupport::writeFile(quaternion, "1 0 0 0 1 0 0 0\n2 0 0 0 0.5 0 0 0\n");
    traj::TrackSamples track;
    std::string error;
    EXPECT_FALSE(traj::readPoseList(quaternion, false, 1.0, track, error));
    EXPECT_NE(error.find("line 2: the quaternion (qx qy qz qw) has length 0.5"), std::string::npos)
        << error;
}

// A log over midnight: RMC dates it, GGA places it, HDT turns it, and what
// cannot be taken is counted.
TEST(TrajectoryReaders, NmeaEpochsTakeTheirHeadingsAndPassMidnight) {
    TempDir dir;
    // The quality is the GGA field after the longitude: 0 means no fix, 4 a fix the reader takes.
    // Position and altitude stay the same, so epochs differ by time and quality alone.
    const auto epoch = [&](const std::string& time, int quality) {
        return sentence("GPGGA," + time + ",4807.0380,N,01131.0000,E," + std::to_string(quality) +
                        ",08,0.9,545.4,M,46.9,M,,");
    };
    std::string log;
    log += sentence("GPHDT,10.0,T");  // before any epoch
    log += epoch("235959.00", 4);
    // The date is written ddmmyy: 31 December 2024, the day before midnight passes.
    log += sentence("GPRMC,235959.00,A,4807.0380,N,01131.0000,E,0.0,0.0,311224,,,A");
    // The first heading after an epoch is the one it keeps; the 46 that follows does not replace
    // it.
    log += sentence("GPHDT,45.0,T");
    log += sentence("GPHDT,46.0,T");  // more than 0.5 s to the next epoch: stale
    log += "$GPHDT,47.0,T*00\n";      // wrong checksum
    log += epoch("000000.00", 4);     // the next day
    // Another talker (GN) and another sentence type, THS, give a heading just as HDT does.
    log += sentence("GNTHS,90.0,A");
    log += epoch("000001.00", 0);  // no fix
    // This heading follows an epoch that is dropped for want of a fix. It is not among the two
    // stale ones counted below, which are the 10 before the first epoch and the 46.
    log += sentence("GPHDT,91.0,T");
    log += epoch("000002.00", 4);  // no heading
    log += sentence("GPGSA,A,3,,,,,,,,,,,,,1.0,0.9,0.5");
    const std::string path = (dir.path() / "day.nmea").string();
    testsupport::writeFile(path, log);
    traj::TrackSamples track;
    traj::NmeaTally tally;
    std::string error;
    ASSERT_TRUE(traj::readNmeaLog(path, track, tally, error)) << error;
    ASSERT_EQ(track.times.size(), 2u);
    EXPECT_EQ(track.times[0], 86399.0);
    // The time of day falls from 86399 to 0, and the reader adds a day: 86400. Times keep rising
    // through midnight.
    EXPECT_EQ(track.times[1], 86400.0);
    EXPECT_NEAR(track.azimuths[0], 45.0 * kDegree, 1e-15);
    EXPECT_NEAR(track.azimuths[1], 90.0 * kDegree, 1e-15);
    EXPECT_NEAR(track.positions[0].x(), 48.0 + 7.038 / 60.0, 1e-12);
    // Altitude above the geoid plus geoid separation gives the height above the ellipsoid, 592.3
    // m.
    EXPECT_NEAR(track.positions[0].z(), 545.4 + 46.9, 1e-9);
    ASSERT_TRUE(track.date);
    // The date belongs to the day from which the seconds count, so it stays 31 December although
    // the second sample lies on 1 January.
    EXPECT_EQ(traj::dateText(*track.date), "2024-12-31");
    EXPECT_EQ(tally.badChecksums, 1u);
    EXPECT_EQ(tally.staleHeadings, 2u);
    EXPECT_EQ(tally.withoutFix, 1u);
    EXPECT_EQ(tally.withoutHeading, 1u);
    // Unread sentences are counted by type without the talker: GSA, not GPGSA. If the type were
    // absent, at() would throw and fail the test.
    EXPECT_EQ(tally.unknown.at("GSA"), 1u);
    // The log has twelve lines, but the one with the wrong checksum is not counted as a sentence,
    // which leaves eleven. It is the sixth line, as the text says.
    EXPECT_EQ(traj::nmeaTallyLine(tally, 2),
              "  NMEA 2 epochs from 11 sentences, dated by RMC/ZDA; passed over: 1 lines without a "
              "valid checksum (first line 6), 1 sentences not read (GSA), 1 epochs without a fix, "
              "1 epochs without a heading, 2 headings without an epoch of 0.5 s");
}

TEST(TrajectoryReaders, NmeaDatesThatAreNoDaysAreMalformedSentences) {
    TempDir dir;
    const std::string fix = sentence(
                                "GPGGA,120000.00,4807.0380,N,01131.0000,E,4,08,0.9,545.4,M,"
                                "46.9,M,,") +
                            sentence("GPHDT,45.0,T");
    // Each sentence carries a valid checksum, so it is the date that gets it refused. In RMC the
    // date is ddmmyy: 320124 has day 32, 150024 has month 00.
    const struct {
        const char* name;
        std::string dating;
    } cases[] = {
        // The month of a damaged ZDA once overflowed the day count.
        {"ZDA month of nine digits", sentence("GPZDA,120000.00,01,0127595900,2024,00,00")},
        {"ZDA month 13", sentence("GPZDA,120000.00,01,13,2024,00,00")},
        {"ZDA 30 February", sentence("GPZDA,120000.00,30,02,2024,00,00")},
        {"ZDA year before GPS time", sentence("GPZDA,120000.00,01,01,1975,00,00")},
        {"RMC day 32", sentence("GPRMC,120000.00,A,4807.0380,N,01131.0000,E,0.0,0.0,320124,,,A")},
        {"RMC month 00", sentence("GPRMC,120000.00,A,4807.0380,N,01131.0000,E,0.0,0.0,150024,,,A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / "dates.nmea").string();
        testsupport::writeFile(path, fix + c.dating);
        traj::TrackSamples track;
        traj::NmeaTally tally;
        std::string error;
        // A bad date costs its sentence, not the file: reading succeeds, the sentence is counted
        // as malformed and the track stays undated.
        ASSERT_TRUE(traj::readNmeaLog(path, track, tally, error)) << error;
        EXPECT_EQ(tally.malformed, 1u);
        EXPECT_EQ(tally.firstMalformedLine, 3);
        EXPECT_FALSE(track.date.has_value());
    }
}

// A table of times carried by hand: 18 s of leap seconds are 360 m at
// 20 m/s, so each case is checked to the microsecond.
TEST(TrajectoryTimeBase, TimesReachTheScannersClockThroughTheWholeChain) {
    const traj::CivilDate day{2024, 3, 12};  // Tuesday of GPS week 2305
    // GPS weeks start on Sunday, so Tuesday begins two days in, at 172800 s.
    const double tuesday = 2 * 86400.0;
    // The difference is 16137 days, which is 2305 weeks and 2 days: the same Tuesday as in the
    // cases given by week, now in seconds of continuous GPS time.
    const double gpsAtDay = static_cast<double>(traj::daysFromCivil(day) - 3657) * 86400.0;
    struct Case {
        const char* name;
        traj::TimeBaseOptions options;
        // `in` is a time on the scale the options name, `out` the same instant on the scanner's
        // clock. 36930 s of the day is 10:15:30.
        double in, out;
    };
    traj::TimeBaseOptions week;
    week.scale = traj::TimeScale::eGpsWeekSeconds;
    week.gpsWeek = 2305;
    traj::TimeBaseOptions weekByDate = week;
    // The copy drops the week number, so the week has to come from the date. The input still
    // counts from Sunday, not from the date given.
    weekByDate.gpsWeek.reset();
    weekByDate.date = day;
    traj::TimeBaseOptions weekGpsClock = week;
    // With the scanner on GPS time no leap seconds come off, so this case's input lacks the 18 s
    // of the others.
    weekGpsClock.clockScale = traj::ClockScale::eGps;
    traj::TimeBaseOptions weekFromClock = week;
    // The sync clock, 10:00:00, is subtracted last: 36930 - 36000 leaves 930 s of sensor time.
    weekFromClock.clockSeconds = 36000.0;
    traj::TimeBaseOptions weekGivenLeap = week;
    // A given value takes precedence over the built-in table, which has 18 for this date.
    weekGivenLeap.leapSeconds = 17;
    traj::TimeBaseOptions gps;
    gps.scale = traj::TimeScale::eGpsTime;
    traj::TimeBaseOptions utcDayGpsClock;
    utcDayGpsClock.scale = traj::TimeScale::eUtcSecondsOfDay;
    utcDayGpsClock.date = day;
    // The chain runs the other way here: from UTC to a scanner on GPS time the leap seconds are
    // added, 36930 + 18 = 36948.
    utcDayGpsClock.clockScale = traj::ClockScale::eGps;
    traj::TimeBaseOptions before2017 = week;
    before2017.gpsWeek = 1925;  // 2016-11-27: 17 leap seconds
    const Case cases[] = {
        {"week", week, tuesday + 36930.0 + 18.0, 36930.0},
        {"week from its date", weekByDate, tuesday + 36930.0 + 18.0, 36930.0},
        {"scanner on GPS time", weekGpsClock, tuesday + 36930.0, 36930.0},
        {"clock subtracted", weekFromClock, tuesday + 36930.0 + 18.0, 930.0},
        {"leap seconds given", weekGivenLeap, tuesday + 36930.0 + 17.0, 36930.0},
        {"GPS time", gps, gpsAtDay + 36930.25 + 18.0, 36930.25},
        {"UTC of day, scanner on GPS", utcDayGpsClock, 36930.0, 36948.0},
        {"seventeen before 2017", before2017, tuesday + 36930.0 + 17.0, 36930.0},
    };
    for (const Case& c : cases) {
        // The second time, 5 ms later, shows that the conversion shifts the samples without
        // changing their spacing.
        std::vector<double> times = {c.in, c.in + 0.005};
        traj::TimeChain chain;
        std::string error;
        ASSERT_TRUE(traj::toScanClock(times, c.options, chain, error)) << c.name << ": " << error;
        EXPECT_NEAR(times[0], c.out, 1e-6) << c.name << ": " << chain.description;
        // GPS time as a double holds a quarter microsecond at most.
        EXPECT_NEAR(times[1] - times[0], 0.005, 1e-6) << c.name;
    }
    // The change falls between these two days, so an error of one day in the table would show.
    EXPECT_EQ(traj::builtInLeapSeconds(traj::daysFromCivil({2016, 12, 31})), 17);
    EXPECT_EQ(traj::builtInLeapSeconds(traj::daysFromCivil({2017, 1, 1})), 18);
    EXPECT_EQ(traj::builtInLeapSeconds(traj::daysFromCivil({1981, 6, 30})), 0);

    // Past the table's last date nothing is guessed; an explicit value serves.
    traj::TimeBaseOptions late = week;
    late.gpsWeek = 2450;  // 2026-12-20
    // 100 s into week 2450 is still its Sunday, 2026-12-20, the date the refusal has to name.
    std::vector<double> times = {100.0};
    traj::TimeChain chain;
    std::string error;
    EXPECT_FALSE(traj::toScanClock(times, late, chain, error));
    EXPECT_NE(error.find("--leap-seconds: the samples reach 2026-12-20, past 2026-06-30"),
              std::string::npos)
        << error;
    late.leapSeconds = 18;
    EXPECT_TRUE(traj::toScanClock(times, late, chain, error)) << error;
    traj::TimeBaseOptions noWeek;
    // Seconds of the week without a week number or a date cannot be placed on a day, so the chain
    // refuses and names the option that would help.
    noWeek.scale = traj::TimeScale::eGpsWeekSeconds;
    EXPECT_FALSE(traj::toScanClock(times, noWeek, chain, error));
    EXPECT_NE(error.find("--gps-week N"), std::string::npos) << error;
}

// The text has at least three decimals and more where the value needs them. At three decimals
// 86399.9999 would round to 23:59:60.000, which is no time of day.
TEST(TrajectoryTimeBase, ClockTextNeverRoundsIntoTheNextMinute) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0.0, "00:00:00.000"},
                 {36930.5, "10:15:30.500"},
                 {86399.9999, "23:59:59.9999"},
                 {86399.999999999, "23:59:59.999999999"},
                 {59.1234567, "00:00:59.1234567"}};
    for (const auto& c : cases) EXPECT_EQ(traj::clockText(c.seconds), c.text) << c.seconds;
}

}  // namespace
