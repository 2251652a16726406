#pragma once
#include <cstddef>
#include <map>
#include <string>

#include "trajectory/TrackSamples.h"

namespace qnworld::trajectory {

// What a log held besides the epochs taken, for the summary: nothing is
// dropped without being counted here.
struct NmeaTally {
    std::size_t sentences = 0;      // lines with a valid checksum
    std::size_t badChecksums = 0;   // lines with no checksum, a malformed one, or a wrong one
    std::int64_t firstBadLine = 0;  // 0: none
    std::map<std::string, std::size_t> unknown;  // sentence types not read, by type
    std::size_t malformed = 0;                   // known sentences whose fields do not parse
    std::int64_t firstMalformedLine = 0;
    std::size_t withoutFix = 0;           // epochs with no valid position (GGA quality 0, RMC V)
    std::size_t withoutHeading = 0;       // epochs with a position but no heading
    std::size_t staleHeadings = 0;        // heading sentences too late to belong to an epoch
    std::size_t withoutHeadingValid = 0;  // THS sentences with mode V
    bool dated = false;                   // an RMC (or ZDA) gave the date
};

// A GNSS receiver's NMEA 0183 log: lines "$TTSSS,f1,...*HH", HH the XOR of
// the bytes between '$' and '*'. A line whose checksum is missing or wrong
// is counted and passed over, never read as data.
//
// Read: GGA and GNS (time, latitude, longitude, altitude + geoid
// separation = ellipsoidal height, fix quality), RMC (time, status, date
// ddmmyy), ZDA (time, date), HDT and THS (true heading, degrees; THS with
// mode V is not valid), VTG (known, not used: a course is a direction of
// travel, not a heading). Every other type is counted by name.
//
// Sentences of one time of day form an epoch; a heading sentence, which
// has no time, belongs to the epoch of the last timed sentence before it.
// Its age is at most the time to the next epoch; when that exceeds 0.5 s,
// only the first heading after an epoch's sentences (the same burst) is
// taken, and later ones count as stale. An epoch becomes a sample when it
// has a fixed position (GGA or GNS) and a heading. Times are UTC seconds
// from 00:00:00 of the first epoch's day, going past 86400 when the log
// passes midnight (a time of day falling back by more than 12 hours); the
// date, when an RMC or ZDA gives one, is that first day's.
//
// False with one line naming the file: no sample at all (with the tally's
// reasons), times that fall back, a file that cannot be read.
bool readNmeaLog(const std::string& path, TrackSamples& track, NmeaTally& tally,
                 std::string& error);

// The tally in one line of the summary ("  NMEA 120 epochs from 365 sentences; passed over:
// ...").
std::string nmeaTallyLine(const NmeaTally& tally, std::size_t samples);

}  // namespace qnworld::trajectory
