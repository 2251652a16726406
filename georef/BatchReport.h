#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qnworld::georef {

// What became of one scan of a piece.
struct ScanOutcome {
    enum class Status { eMade, eSkipped, eFailed };
    std::string scan;
    std::string output;
    Status status = Status::eFailed;
    std::string detail;  // made: why (again); failed: the error; skipped: empty
    std::uint64_t points = 0;
};

// The report of one piece of a batch run.
struct PieceReport {
    std::size_t piece = 0;
    std::size_t pieces = 1;
    std::string host;
    double wallSeconds = 0.0;
    std::vector<ScanOutcome> scans;  // in the order the piece took them up
};

const char* statusName(ScanOutcome::Status status);

bool writePieceReport(const std::string& path, const PieceReport& report, std::string& error);
bool readPieceReport(const std::string& path, PieceReport& report, std::string& error);

// The pieces' reports as one.
struct MergedReport {
    std::vector<PieceReport> pieces;  // by piece number
    std::vector<std::size_t> missingPieces;
    std::size_t made = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    bool complete() const { return missingPieces.empty() && failed == 0; }
};

// Merges reports of one plan's pieces. False (one line naming the report) when two reports are
// of the same piece or of plans cut differently; pieces without a report are listed as missing.
bool mergePieceReports(std::vector<PieceReport> reports, MergedReport& merged, std::string& error);

bool writeMergedReport(const std::string& path, const MergedReport& merged, std::string& error);

}  // namespace qnworld::georef
