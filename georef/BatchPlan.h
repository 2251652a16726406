#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "georef/BatchManifest.h"
#include "georef/BatchOptions.h"

namespace qnworld::georef {

// A planned scan: the manifest's item, its size and the piece that makes it.
struct PlannedScan {
    BatchItem item;
    std::uint64_t bytes = 0;
    std::size_t piece = 0;
};

// A batch run cut into pieces, written once before any piece runs: every attempt of piece K,
// wherever and whenever it runs, makes the same scans with the same options.
struct BatchPlan {
    std::string manifest;
    std::size_t pieces = 1;
    BatchOptions options;
    std::vector<PlannedScan> scans;  // in the manifest's order

    // The scans of `piece`, largest first (so that parallel scans end close together), ties in
    // the manifest's order.
    std::vector<const PlannedScan*> piece(std::size_t piece) const;
    // Bytes of the scans each piece makes.
    std::vector<std::uint64_t> pieceBytes() const;
};

// Deals `bytes[i]` out to `pieces` pieces, balanced by size: largest first, each to the piece
// that holds the fewest bytes so far (the lowest index among equals). Deterministic; no piece
// ends more than the largest item above the lightest one. Returns each item's piece.
std::vector<std::size_t> balancePieces(const std::vector<std::uint64_t>& bytes, std::size_t pieces);

// The plan of `items`: sizes read now (a scan that is gone has 0), then balancePieces.
BatchPlan planBatch(std::string manifest, std::vector<BatchItem> items, std::size_t pieces,
                    const BatchOptions& options);

// The plan as JSON, and back. Reading fails (one line naming the file) on a file that is not a
// plan of this tool.
bool writeBatchPlan(const std::string& path, const BatchPlan& plan, std::string& error);
bool readBatchPlan(const std::string& path, BatchPlan& plan, std::string& error);

}  // namespace qnworld::georef
