#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "georef/BatchManifest.h"
#include "georef/BatchOptions.h"

namespace qnworld::georef {

// What a file was when it was looked at: whether it was there, its size, its modification time
// (nanoseconds since the epoch; 0 where it is not kept) and a hash of its first and last MiB.
struct FileFingerprint {
    std::string path;
    bool present = false;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t hash = 0;
    bool operator==(const FileFingerprint& other) const;
    bool operator!=(const FileFingerprint& other) const { return !(*this == other); }
};

// `withTime`: keep the modification time (an input's); an output's would make the record
// depend on when it was written.
FileFingerprint fingerprintFile(const std::string& path, bool withTime);

// The record of what a finished cloud was made from, kept beside it under doneRecordPath: its
// inputs (the scan, and the sensor position file named or the one beside the scan, there or
// not), the options, and the cloud itself as it was committed. Nothing in it depends on the
// host, the time of the run or the piece, so that every run that makes the cloud writes the same
// record.
struct DoneRecord {
    std::vector<FileFingerprint> inputs;
    std::string options;
    FileFingerprint output;
};

std::string doneRecordPath(const std::string& output);

// The inputs of `item` and the options, as they are now; the output is left to fill in.
DoneRecord describeInputs(const BatchItem& item, const BatchOptions& options);

// Writes the record (complete or not at all), after the cloud is in place.
bool writeDoneRecord(const DoneRecord& record, const std::string& path, std::string& error);

// Why `item`'s cloud must be made again, or empty when its record agrees with the cloud as it
// is, with its inputs as they are and with `options`. The reasons are short and fixed: "no done
// record", "unreadable done record", "options changed", "output changed", "scan changed",
// "sensor file changed".
std::string redoReason(const BatchItem& item, const BatchOptions& options);

}  // namespace qnworld::georef
