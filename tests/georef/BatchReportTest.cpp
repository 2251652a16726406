// The pieces' reports and their merge: totals over every piece, failures kept with their
// reasons and pieces, pieces without a report named, reports of different plans refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "georef/BatchReport.h"
#include "support/TestSupport.h"

namespace {

using namespace qnworld::georef;
using Status = ScanOutcome::Status;

// Builds piece reports in memory, merges them, and checks the totals, the refusals and the JSON
// files. This helper derives names, host, time and failure text from the piece number and the
// scan's index, so expected values can be worked out by hand. The last test takes the whole path:
// each report is written and read back, the copies read are merged, and the merged file is parsed
// as plain JSON.
PieceReport piece(std::size_t number, std::size_t pieces, std::vector<Status> statuses) {
    PieceReport report;
    report.piece = number;
    report.pieces = pieces;
    // Hosts count from 1 while pieces count from 0, so piece 0 ran on n1.
    report.host = "n" + std::to_string(number + 1);
    // Halves are exact in binary, so the tests may compare these times and their sum with plain
    // equality.
    report.wallSeconds = 1.5 + static_cast<double>(number);
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        const std::string name = "p" + std::to_string(number) + "s" + std::to_string(i);
        ScanOutcome outcome{name + ".qns", name + ".ply", statuses[i], "", 0};
        if (statuses[i] == Status::eFailed) outcome.detail = name + ".qns: cannot read";
        // A made scan has a detail too, so a filled detail does not by itself mean failure. A
        // skipped scan keeps the empty detail and 0 points.
        if (statuses[i] == Status::eMade) {
            outcome.detail = "no done record";
            outcome.points = 12000;
        }
        report.scans.push_back(outcome);
    }
    return report;
}

TEST(BatchReportMerge, TotalsFailuresAndMissingPieces) {
    // A merge is complete only with every piece reported and no scan failed. Reports 1 and 3 of 5
    // leave 0, 2 and 4 missing, whereas a report with no scans still counts as present.
    const struct {
        const char* what;
        std::vector<PieceReport> reports;
        std::size_t made, skipped, failed;
        std::vector<std::size_t> missing;
        bool complete;
    } cases[] = {
        {"all made",
         {piece(1, 3, {Status::eMade}), piece(0, 3, {Status::eMade, Status::eMade}),
          piece(2, 3, {Status::eMade})},
         4,
         0,
         0,
         {},
         true},
        {"resumed: skipped and made",
         {piece(0, 2, {Status::eSkipped, Status::eMade}), piece(1, 2, {Status::eSkipped})},
         1,
         2,
         0,
         {},
         true},
        {"a failed scan",
         {piece(0, 2, {Status::eMade, Status::eFailed}), piece(1, 2, {Status::eMade})},
         2,
         0,
         1,
         {},
         false},
        {"pieces without a report",
         {piece(1, 5, {Status::eMade}), piece(3, 5, {Status::eSkipped})},
         1,
         1,
         0,
         {0, 2, 4},
         false},
        {"a piece with no scans",
         {piece(0, 2, {}), piece(1, 2, {Status::eMade})},
         1,
         0,
         0,
         {},
         true},
    };
    for (const auto& c : cases) {
        MergedReport merged;
        std::string error;
        ASSERT_TRUE(mergePieceReports(c.reports, merged, error)) << c.what << ": " << error;
        EXPECT_EQ(merged.made, c.made) << c.what;
        EXPECT_EQ(merged.skipped, c.skipped) << c.what;
        EXPECT_EQ(merged.failed, c.failed) << c.what;
        EXPECT_EQ(merged.missingPieces, c.missing) << c.what;
        EXPECT_EQ(merged.complete(), c.complete) << c.what;
        // The first case passes piece 1 before piece 0, so the merge has to sort by piece number.
        // The strict comparison also rules out a piece listed twice.
        for (std::size_t i = 1; i < merged.pieces.size(); ++i)
            EXPECT_LT(merged.pieces[i - 1].piece, merged.pieces[i].piece) << c.what;
    }
}

TEST(BatchReportMerge, ReportsOfOnePieceTwiceOrOfDifferentPlansAreRefused) {
    MergedReport merged;
    std::string error;
    // Empty reports are enough here, because the piece number and the piece count alone decide the
    // refusal.
    EXPECT_FALSE(mergePieceReports({piece(0, 2, {}), piece(0, 2, {})}, merged, error));
    EXPECT_EQ(error, "two reports of piece 0");
    EXPECT_FALSE(mergePieceReports({piece(0, 2, {}), piece(1, 3, {})}, merged, error));
    EXPECT_EQ(error, "piece 1 is one of 3 pieces, piece 0 one of 2: not one plan");
}

TEST(BatchReportFiles, PieceReportsReadBackAndTheMergedReportHoldsEveryPiece) {
    testsupport::TempDir dir;
    std::vector<PieceReport> read;
    for (const PieceReport& report :
         {piece(0, 2, {Status::eMade, Status::eFailed}), piece(1, 2, {Status::eSkipped})}) {
        const std::string path = (dir.path() / ("piece-" + std::to_string(report.piece))).string();
        std::string error;
        ASSERT_TRUE(writePieceReport(path, report, error)) << error;
        // The report is read straight into the vector's new last element, so the merge below works
        // on what came from disk, not on the originals.
        read.emplace_back();
        ASSERT_TRUE(readPieceReport(path, read.back(), error)) << error;
        EXPECT_EQ(read.back().host, report.host);
        EXPECT_EQ(read.back().wallSeconds, report.wallSeconds);
        // Stops the test on a size mismatch, since the loop indexes both vectors by the original's
        // length.
        ASSERT_EQ(read.back().scans.size(), report.scans.size());
        for (std::size_t i = 0; i < report.scans.size(); ++i) {
            EXPECT_EQ(read.back().scans[i].status, report.scans[i].status);
            EXPECT_EQ(read.back().scans[i].detail, report.scans[i].detail);
            EXPECT_EQ(read.back().scans[i].points, report.scans[i].points);
        }
    }
    MergedReport merged;
    std::string error;
    ASSERT_TRUE(mergePieceReports(read, merged, error)) << error;
    const std::string path = (dir.path() / "merged.json").string();
    ASSERT_TRUE(writeMergedReport(path, merged, error)) << error;
    const nlohmann::json j = nlohmann::json::parse(testsupport::readFile(path));
    // Both pieces reported, so the one failed scan is what makes this false.
    EXPECT_EQ(j["complete"], false);
    EXPECT_EQ(j["totals"]["scans"], 3);
    EXPECT_EQ(j["totals"]["failed"], 1);
    // Piece 0 took 1.5 seconds and piece 1 took 2.5: the maximum is 2.5 and the sum 4.0.
    EXPECT_EQ(j["totals"]["wallSecondsMax"], 2.5);
    EXPECT_EQ(j["totals"]["wallSecondsSum"], 4.0);
    ASSERT_EQ(j["failures"].size(), 1u);
    // p0s1 is the second scan of piece 0, the one built as failed.
    EXPECT_EQ(j["failures"][0]["error"], "p0s1.qns: cannot read");
    EXPECT_EQ(j["failures"][0]["piece"], 0);
    ASSERT_EQ(j["pieces"].size(), 2u);
    EXPECT_EQ(j["pieces"][1]["host"], "n2");
    EXPECT_EQ(j["pieces"][1]["skipped"], 1);
    // All three scans are listed here, the failed one as well as in the failures.
    EXPECT_EQ(j["scans"].size(), 3u);

    // This tool name begins with the one a report is expected from, so matching only the start of
    // the name would not tell them apart.
    testsupport::writeFile(path, R"({"tool":"qnworld batch-plan"})");
    PieceReport other;
    EXPECT_FALSE(readPieceReport(path, other, error));
    EXPECT_EQ(error, path + ": not a report of qnworld batch");
}

}  // namespace
