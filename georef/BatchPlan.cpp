/*
 * Divides a batch's scans among pieces by file size and carries the division through a JSON file.
 * Planning takes each scan's size, deals the sizes out and stores the piece number with the scan.
 * Reading takes those stored numbers as they are and does not balance again, so a scan whose size
 * has changed since stays with its piece. Piece numbers run from 0 to one below the count of
 * pieces, a range that reading enforces because the byte totals are indexed by it.
 */
#include "georef/BatchPlan.h"

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>

#include "common/AtomicFile.h"

namespace qnworld::georef {

namespace {

// Written into a plan and compared on reading, so a change of this text makes existing plan files
// unreadable.
constexpr const char* kPlanTool = "qnworld batch-plan";

// stat follows links, so a linked scan weighs what its target does.
std::uint64_t sizeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

// JSON has no infinity, so an infinite gap is stored as null, which optionsFrom turns back.
nlohmann::json optionsJson(const BatchOptions& options) {
    return {{"allowUnmoved", options.allowUnmoved},
            {"maxGap", std::isfinite(options.maxGap) ? nlohmann::json(options.maxGap) : nullptr},
            {"failOutside", options.failOutside},
            {"lasVersion", options.las12 ? "1.2" : "1.4"}};
}

// at() throws on a missing key, so incomplete options reject the whole plan in readBatchPlan
// instead of quietly becoming defaults.
BatchOptions optionsFrom(const nlohmann::json& j) {
    BatchOptions options;
    options.allowUnmoved = j.at("allowUnmoved").get<bool>();
    options.maxGap = j.at("maxGap").is_null() ? std::numeric_limits<double>::infinity()
                                              : j.at("maxGap").get<double>();
    options.failOutside = j.at("failOutside").get<bool>();
    options.las12 = j.at("lasVersion").get<std::string>() == "1.2";
    return options;
}

}  // namespace

// The pointers lead into `scans`: they hold only while the plan lives and its list is not changed.
std::vector<const PlannedScan*> BatchPlan::piece(std::size_t wanted) const {
    std::vector<const PlannedScan*> mine;
    for (const PlannedScan& scan : scans)
        if (scan.piece == wanted) mine.push_back(&scan);
    std::stable_sort(mine.begin(), mine.end(), [](const PlannedScan* a, const PlannedScan* b) {
        return a->bytes > b->bytes;
    });
    return mine;
}

std::vector<std::uint64_t> BatchPlan::pieceBytes() const {
    std::vector<std::uint64_t> bytes(pieces, 0);
    for (const PlannedScan& scan : scans) bytes[scan.piece] += scan.bytes;
    return bytes;
}

// Sizes 5, 9, 4, 7 in two pieces are dealt as 9 to piece 0, 7 to piece 1, 5 to piece 1 (7 against
// 9) and 4 to piece 0 (9 against 12). The loads end at 13 and 12, and the result is 1, 0, 0, 1.
std::vector<std::size_t> balancePieces(const std::vector<std::uint64_t>& bytes,
                                       std::size_t pieces) {
    std::vector<std::size_t> order(bytes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indices rather than sizes, so that each piece can be stored at its item's own place.
    // The stable sort settles the order of equal sizes, without which the division would not be
    // fixed.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return bytes[a] > bytes[b]; });
    // At least one piece, as the search for the lightest needs an element to point to.
    std::vector<std::uint64_t> load(std::max<std::size_t>(pieces, 1), 0);
    std::vector<std::size_t> pieceOf(bytes.size(), 0);
    for (const std::size_t i : order) {
        const auto lightest = std::min_element(load.begin(), load.end());
        pieceOf[i] = static_cast<std::size_t>(lightest - load.begin());
        *lightest += bytes[i];
    }
    return pieceOf;
}

BatchPlan planBatch(std::string manifest, std::vector<BatchItem> items, std::size_t pieces,
                    const BatchOptions& options) {
    BatchPlan plan;
    plan.manifest = std::move(manifest);
    plan.pieces = std::max<std::size_t>(pieces, 1);
    plan.options = options;
    std::vector<std::uint64_t> bytes;
    for (BatchItem& item : items) {
        // The size has to be read before the next line moves the item, and its paths with it, into
        // the plan. Piece 0 there is a placeholder until all sizes are known.
        bytes.push_back(sizeOf(item.scan));
        plan.scans.push_back({std::move(item), bytes.back(), 0});
    }
    const std::vector<std::size_t> pieceOf = balancePieces(bytes, plan.pieces);
    for (std::size_t i = 0; i < plan.scans.size(); ++i) plan.scans[i].piece = pieceOf[i];
    return plan;
}

bool writeBatchPlan(const std::string& path, const BatchPlan& plan, std::string& error) {
    nlohmann::json scans = nlohmann::json::array();
    for (const PlannedScan& scan : plan.scans) {
        scans.push_back({{"piece", scan.piece},
                         {"scan", scan.item.scan},
                         {"output", scan.item.output},
                         {"sensors", scan.item.sensors.empty() ? nlohmann::json(nullptr)
                                                               : nlohmann::json(scan.item.sensors)},
                         {"bytes", scan.bytes},
                         {"line", scan.item.line}});
    }
    // pieceBytes is there for whoever looks at the file: readBatchPlan does not read it, and it
    // can be summed again from the scans.
    const nlohmann::json j = {{"tool", kPlanTool},
                              {"manifest", plan.manifest},
                              {"pieces", plan.pieces},
                              {"pieceBytes", plan.pieceBytes()},
                              {"options", optionsJson(plan.options)},
                              {"scans", scans}};
    return writeFileAtomically(path, j.dump(1) + "\n", error);
}

// Fills `plan` as it goes, so after a false return it may be partly overwritten.
bool readBatchPlan(const std::string& path, BatchPlan& plan, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the plan";
        return false;
    }
    // Malformed JSON, a missing key and a wrong type all throw, and so end in the same message as
    // the checks made here.
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        if (j.at("tool") != kPlanTool) throw std::invalid_argument("not a plan");
        plan.manifest = j.at("manifest").get<std::string>();
        plan.pieces = j.at("pieces").get<std::size_t>();
        plan.options = optionsFrom(j.at("options"));
        plan.scans.clear();
        for (const nlohmann::json& s : j.at("scans")) {
            PlannedScan scan;
            scan.piece = s.at("piece").get<std::size_t>();
            scan.item.scan = s.at("scan").get<std::string>();
            scan.item.output = s.at("output").get<std::string>();
            if (!s.at("sensors").is_null()) scan.item.sensors = s.at("sensors").get<std::string>();
            scan.item.line = s.at("line").get<std::size_t>();
            scan.bytes = s.at("bytes").get<std::uint64_t>();
            if (scan.piece >= plan.pieces) throw std::invalid_argument("piece out of range");
            plan.scans.push_back(std::move(scan));
        }
        // With scans present the range check above has already caught this; it is needed for a
        // plan without scans.
        if (plan.pieces == 0) throw std::invalid_argument("no pieces");
    } catch (const std::exception&) {
        error = path + ": not a plan of qnworld batch-plan";
        return false;
    }
    return true;
}

}  // namespace qnworld::georef
