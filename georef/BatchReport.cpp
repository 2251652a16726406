/*
 * Stores what became of each scan of a piece as JSON, reads such reports back and joins them into
 * one for the run. Merging sorts the reports by piece, refuses a set that cannot belong to one
 * plan, lists the gaps and adds up the outcomes. The merged file carries a tool name of its own,
 * so it is not accepted as a piece's report. Writing and reading must agree on the status names
 * and on which keys go with which status.
 */
#include "georef/BatchReport.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"

namespace qnworld::georef {

namespace {

constexpr const char* kPieceTool = "qnworld batch";
constexpr const char* kMergeTool = "qnworld batch-merge";

// Searches by statusName instead of a second table, so the spellings cannot drift apart. A new
// status has to join this list too, or reports that hold it are rejected on reading.
ScanOutcome::Status statusFrom(const std::string& name) {
    for (const ScanOutcome::Status status :
         {ScanOutcome::Status::eMade, ScanOutcome::Status::eSkipped, ScanOutcome::Status::eFailed})
        if (name == statusName(status)) return status;
    throw std::invalid_argument("unknown status " + name);
}

// The detail is stored as "because" for a made scan and as "error" for a failed one; a skipped
// scan has neither. readPieceReport asks for these same keys by status, so the two have to change
// together.
nlohmann::json outcomeJson(const ScanOutcome& outcome) {
    nlohmann::json j = {
        {"scan", outcome.scan}, {"output", outcome.output}, {"status", statusName(outcome.status)}};
    if (outcome.status == ScanOutcome::Status::eMade) {
        j["points"] = outcome.points;
        j["because"] = outcome.detail;
    }
    if (outcome.status == ScanOutcome::Status::eFailed) j["error"] = outcome.detail;
    return j;
}

bool writeJson(const std::string& path, const nlohmann::json& j, std::string& error) {
    return writeFileAtomically(path, j.dump(1) + "\n", error);
}

}  // namespace

const char* statusName(ScanOutcome::Status status) {
    switch (status) {
        case ScanOutcome::Status::eMade:
            return "made";
        case ScanOutcome::Status::eSkipped:
            return "skipped";
        // Leaves by the return below, which also gives a value outside the enum a name.
        case ScanOutcome::Status::eFailed:
            break;
    }
    return "failed";
}

bool writePieceReport(const std::string& path, const PieceReport& report, std::string& error) {
    nlohmann::json scans = nlohmann::json::array();
    for (const ScanOutcome& outcome : report.scans) scans.push_back(outcomeJson(outcome));
    return writeJson(path,
                     {{"tool", kPieceTool},
                      {"piece", report.piece},
                      {"pieces", report.pieces},
                      {"host", report.host},
                      {"wallSeconds", report.wallSeconds},
                      {"scans", scans}},
                     error);
}

// Fills `report` as it goes, so after a false return it may be partly overwritten.
bool readPieceReport(const std::string& path, PieceReport& report, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the report";
        return false;
    }
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        if (j.at("tool") != kPieceTool) throw std::invalid_argument("not a piece report");
        report.piece = j.at("piece").get<std::size_t>();
        report.pieces = j.at("pieces").get<std::size_t>();
        report.host = j.at("host").get<std::string>();
        report.wallSeconds = j.at("wallSeconds").get<double>();
        report.scans.clear();
        for (const nlohmann::json& s : j.at("scans")) {
            // A fresh outcome for each entry, so a skipped scan keeps 0 points and an empty
            // detail.
            ScanOutcome outcome;
            outcome.scan = s.at("scan").get<std::string>();
            outcome.output = s.at("output").get<std::string>();
            outcome.status = statusFrom(s.at("status").get<std::string>());
            if (outcome.status == ScanOutcome::Status::eMade) {
                outcome.points = s.at("points").get<std::uint64_t>();
                outcome.detail = s.at("because").get<std::string>();
            }
            if (outcome.status == ScanOutcome::Status::eFailed)
                outcome.detail = s.at("error").get<std::string>();
            report.scans.push_back(std::move(outcome));
        }
        // Also rules out a count of 0 pieces. mergePieceReports relies on this when it lists the
        // gaps up to the count.
        if (report.piece >= report.pieces) throw std::invalid_argument("piece out of range");
    } catch (const std::exception&) {
        error = path + ": not a report of qnworld batch";
        return false;
    }
    return true;
}

bool mergePieceReports(std::vector<PieceReport> reports, MergedReport& merged, std::string& error) {
    // Sorting brings two reports of one piece side by side, so comparing neighbours finds
    // duplicates, and a single pass finds the gaps.
    std::sort(reports.begin(), reports.end(),
              [](const PieceReport& a, const PieceReport& b) { return a.piece < b.piece; });
    // Emptied first and filled only after the checks, so a refused merge leaves no counts from
    // part of the reports or from an earlier call.
    merged = MergedReport{};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // Piece numbers mean the same thing only within one division: piece 2 of 4 and piece 2 of
        // 8 hold different shares, so each count must equal the first one's.
        if (reports[i].pieces != reports.front().pieces) {
            error = "piece " + std::to_string(reports[i].piece) + " is one of " +
                    std::to_string(reports[i].pieces) + " pieces, piece " +
                    std::to_string(reports.front().piece) + " one of " +
                    std::to_string(reports.front().pieces) + ": not one plan";
            return false;
        }
        if (i > 0 && reports[i].piece == reports[i - 1].piece) {
            error = "two reports of piece " + std::to_string(reports[i].piece);
            return false;
        }
    }
    const std::size_t pieces = reports.empty() ? 0 : reports.front().pieces;
    // The lowest piece not yet accounted for. With reports of pieces 1 and 3 out of 5, report 1
    // adds 0 to the missing ones, report 3 adds 2, and the loop after the reports adds 4.
    std::size_t next = 0;
    for (const PieceReport& report : reports) {
        for (; next < report.piece; ++next) merged.missingPieces.push_back(next);
        ++next;
        for (const ScanOutcome& outcome : report.scans) {
            // Each comparison adds 1 or 0, so an outcome raises just the count of its own status.
            merged.made += outcome.status == ScanOutcome::Status::eMade;
            merged.skipped += outcome.status == ScanOutcome::Status::eSkipped;
            merged.failed += outcome.status == ScanOutcome::Status::eFailed;
        }
    }
    for (; next < pieces; ++next) merged.missingPieces.push_back(next);
    // Moved last, as the loop above still reads the reports.
    merged.pieces = std::move(reports);
    return true;
}

bool writeMergedReport(const std::string& path, const MergedReport& merged, std::string& error) {
    nlohmann::json pieces = nlohmann::json::array();
    nlohmann::json scans = nlohmann::json::array();
    nlohmann::json failures = nlohmann::json::array();
    double wallSum = 0.0;
    double wallMax = 0.0;
    for (const PieceReport& report : merged.pieces) {
        // Indexed by the enum's value, so the order made, skipped, failed in ScanOutcome::Status
        // must match the three indices used below.
        std::size_t counts[3] = {0, 0, 0};
        for (const ScanOutcome& outcome : report.scans) {
            ++counts[static_cast<int>(outcome.status)];
            nlohmann::json scan = outcomeJson(outcome);
            scan["piece"] = report.piece;
            // A failed scan is written twice, in the short list of failures and in the full list.
            // The copy has to come before the next line moves the object away.
            if (outcome.status == ScanOutcome::Status::eFailed) failures.push_back(scan);
            scans.push_back(std::move(scan));
        }
        pieces.push_back({{"piece", report.piece},
                          {"host", report.host},
                          {"wallSeconds", report.wallSeconds},
                          {"made", counts[0]},
                          {"skipped", counts[1]},
                          {"failed", counts[2]}});
        // Pieces of 60 and 100 seconds give a sum of 160, the time spent in all, and a maximum of
        // 100, the time of the slowest piece.
        wallSum += report.wallSeconds;
        wallMax = std::max(wallMax, report.wallSeconds);
    }
    // Reported and missing pieces add up to the plan's count: with 1 and 3 of 5 reported, that is
    // 2 + 3.
    const nlohmann::json j = {{"tool", kMergeTool},
                              {"complete", merged.complete()},
                              {"totals",
                               {{"scans", merged.made + merged.skipped + merged.failed},
                                {"made", merged.made},
                                {"skipped", merged.skipped},
                                {"failed", merged.failed},
                                {"pieces", merged.pieces.size() + merged.missingPieces.size()},
                                {"piecesReported", merged.pieces.size()},
                                {"wallSecondsSum", wallSum},
                                {"wallSecondsMax", wallMax}}},
                              {"missingPieces", merged.missingPieces},
                              {"failures", failures},
                              {"pieces", pieces},
                              {"scans", scans}};
    return writeJson(path, j, error);
}

}  // namespace qnworld::georef
