// The batch plan: pieces balanced by bytes, deterministic, and the same after its file is read
// back, so that every task of a job array works from one plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "georef/BatchPlan.h"
#include "support/TestSupport.h"

namespace {

using qnworld::georef::balancePieces;
using qnworld::georef::BatchPlan;

// Checks how balancePieces spreads byte counts over pieces, and that a plan from planBatch
// survives being written and read. This helper turns the piece chosen for each scan back into the
// total bytes per piece, which the two balance tests judge. The file test then overwrites its plan
// with texts that readBatchPlan must refuse.
std::vector<std::uint64_t> loads(const std::vector<std::uint64_t>& bytes,
                                 const std::vector<std::size_t>& pieceOf, std::size_t pieces) {
    std::vector<std::uint64_t> load(pieces, 0);
    // at() throws on a piece number out of range, so a bad assignment fails the test instead of
    // writing past the vector.
    for (std::size_t i = 0; i < bytes.size(); ++i) load.at(pieceOf[i]) += bytes[i];
    return load;
}

TEST(BatchPlanBalance, PiecesAreBalancedByBytesNotByCount) {
    // The loads agree with handing out the largest scan first, each to the lightest piece, the
    // lowest number on a tie. For 7 to 1 in 3 pieces: 7, 6, 5 open them, 4 joins 5, 3 joins 6, 2
    // joins 7, all stand at 9, and 1 goes to piece 0, giving 10, 9, 9.
    const struct {
        std::vector<std::uint64_t> bytes;
        std::size_t pieces;
        std::vector<std::uint64_t> loads;
    } cases[] = {
        // One large scan and many small: by count it would share a piece with small ones.
        {{100, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 2, {100, 100}},
        {{7, 6, 5, 4, 3, 2, 1}, 3, {10, 9, 9}},
        {{5, 5, 5, 5, 5, 5}, 4, {10, 10, 5, 5}},
        {{1, 2}, 4, {2, 1, 0, 0}},  // more pieces than scans: the rest stay empty
        {{}, 3, {0, 0, 0}},
        {{3, 1, 4, 1, 5, 9, 2, 6}, 1, {31}},
    };
    for (const auto& c : cases) {
        const std::vector<std::size_t> pieceOf = balancePieces(c.bytes, c.pieces);
        // Must hold before loads() runs, since it indexes pieceOf once for each entry of bytes.
        ASSERT_EQ(pieceOf.size(), c.bytes.size());
        EXPECT_EQ(loads(c.bytes, pieceOf, c.pieces), c.loads)
            << testing::PrintToString(c.bytes) << " in " << c.pieces;
    }
}

TEST(BatchPlanBalance, NoPieceIsHeavierThanTheLightestByMoreThanTheLargestScan) {
    std::vector<std::uint64_t> bytes;
    std::uint64_t state = 12345;
    for (int i = 0; i < 200; ++i) {
        // A fixed seed and wrapping unsigned arithmetic give the same sizes on every run. The high
        // bits are used because the low bits of such a generator repeat quickly; the sizes fall
        // between 1000 and 50999.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        bytes.push_back(1000 + (state >> 40) % 50000);
    }
    for (const std::size_t pieces : {2u, 3u, 7u, 24u}) {
        const std::vector<std::uint64_t> load = loads(bytes, balancePieces(bytes, pieces), pieces);
        const auto [lightest, heaviest] = std::minmax_element(load.begin(), load.end());
        // If each scan goes to the piece lightest at that moment, a piece can lead the lightest by
        // no more than the last scan it took.
        EXPECT_LE(*heaviest - *lightest, *std::max_element(bytes.begin(), bytes.end()))
            << pieces << " pieces";
        // Compares the piece of each scan, which is stricter than equal loads.
        EXPECT_EQ(balancePieces(bytes, pieces), balancePieces(bytes, pieces));
    }
}

TEST(BatchPlanFile, ReadsBackAsWrittenAndRefusesOtherFiles) {
    testsupport::TempDir dir;
    const std::string scan = (dir.path() / "big.qns").string();
    const std::string small = (dir.path() / "small scan.qns").string();
    testsupport::writeFile(scan, std::string(300, 's'));
    testsupport::writeFile(small, std::string(100, 's'));
    qnworld::georef::BatchOptions options;
    options.maxGap = 0.25;
    options.las12 = true;
    const BatchPlan plan = qnworld::georef::planBatch("/day/manifest",
                                                      {{small, small + ".ply", "", 1},
                                                       {scan, scan + ".las", "/day/track.qnpos", 2},
                                                       {small, small + ".xyz", "", 3}},
                                                      2, options);
    // The 300-byte scan, second in the list, fills piece 0 alone; the two entries of 100 bytes
    // share piece 1.
    EXPECT_EQ(plan.pieceBytes(), (std::vector<std::uint64_t>{300, 200}));
    const std::string path = (dir.path() / "plan.json").string();
    std::string error;
    ASSERT_TRUE(qnworld::georef::writeBatchPlan(path, plan, error)) << error;
    BatchPlan read;
    ASSERT_TRUE(qnworld::georef::readBatchPlan(path, read, error)) << error;
    EXPECT_EQ(read.manifest, "/day/manifest");
    EXPECT_EQ(read.pieces, 2u);
    // Options are compared through text(), so only what that text shows is checked.
    EXPECT_EQ(read.options.text(), options.text());
    ASSERT_EQ(read.scans.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.scans[i].item.scan, plan.scans[i].item.scan);
        EXPECT_EQ(read.scans[i].item.output, plan.scans[i].item.output);
        EXPECT_EQ(read.scans[i].item.sensors, plan.scans[i].item.sensors);
        EXPECT_EQ(read.scans[i].piece, plan.scans[i].piece);
        EXPECT_EQ(read.scans[i].bytes, plan.scans[i].bytes);
    }
    ASSERT_EQ(read.piece(1).size(), 2u);
    EXPECT_EQ(read.piece(1)[0]->item.output, small + ".ply");  // equal sizes: manifest order

    // The last text is valid JSON with a tool name and a piece count but no scans, and it must be
    // refused like the others.
    for (const std::string& text : {std::string("{}"), std::string("not json"),
                                    std::string(R"({"tool":"qnworld batch","pieces":1})")}) {
        testsupport::writeFile(path, text);
        EXPECT_FALSE(qnworld::georef::readBatchPlan(path, read, error));
        // The error string is reused between rounds, so an exact match also shows that a new
        // message replaces the old one.
        EXPECT_EQ(error, path + ": not a plan of qnworld batch-plan");
    }
}

}  // namespace
