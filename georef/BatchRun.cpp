#include "georef/BatchRun.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>

#include "cloud/CloudFile.h"
#include "common/AtomicFile.h"
#include "georef/DoneRecord.h"
#include "georef/GeorefRun.h"

namespace qnworld::georef {

namespace {

// The cloud, opened only once the scan is found fit to read.
class CloudSink : public PointSink {
public:
    CloudSink(std::string path, cloud::CloudOptions options)
        : path_(std::move(path)), options_(std::move(options)) {}
    bool begin(std::uint64_t maxPoints, std::string& error) override {
        cloud_.emplace(path_, options_);
        return cloud_->open(maxPoints, error);
    }
    bool take(const WorldPoint* points, std::size_t count, std::string& error) override {
        points_ += count;
        return cloud_->add(points, count, error);
    }
    bool close(std::string& error) { return cloud_ && cloud_->close(error); }
    std::uint64_t points() const { return points_; }

private:
    std::string path_;
    cloud::CloudOptions options_;
    std::optional<cloud::CloudFile> cloud_;
    std::uint64_t points_ = 0;
};

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// The inputs are described before the run: a scan that changes while it is read leaves a record
// that no longer agrees, so the next run makes it again.
void makeScan(const BatchItem& item, const BatchPlan& plan, const BatchRunSettings& settings,
              ScanOutcome& outcome) {
    DoneRecord record = describeInputs(item, plan.options);
    GeorefOptions options;
    options.threads = std::max(1, settings.threads);
    options.strict.sensorFile = item.sensors;
    options.strict.allowUnmoved = plan.options.allowUnmoved;
    options.strict.maxGap = plan.options.maxGap;
    options.strict.failOutside = plan.options.failOutside;
    cloud::CloudOptions cloudOptions;
    if (plan.options.las12) cloudOptions.lasVersion = cloud::CloudOptions::LasVersion::eV12;
    CloudSink sink(item.output, cloudOptions);
    GeorefSummary summary;
    std::vector<std::string> warnings;
    std::string error;
    // A day's clouds often go to a folder of their own that the manifest names: made here, by
    // whichever piece comes first (the others find it made).
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(item.output).parent_path(), ignored);
    const bool ok = checkOutputTarget(item.output, error) &&
                    georeferenceScan(item.scan, options, sink, summary, warnings, error) &&
                    sink.close(error);
    if (ok) {
        record.output = fingerprintFile(item.output, false);
        if (writeDoneRecord(record, doneRecordPath(item.output), error)) {
            outcome.status = ScanOutcome::Status::eMade;
            outcome.points = sink.points();
            return;
        }
    }
    outcome.status = ScanOutcome::Status::eFailed;
    outcome.detail = error;
}

ScanOutcome runScan(const PlannedScan& planned, const BatchPlan& plan,
                    const BatchRunSettings& settings) {
    ScanOutcome outcome;
    outcome.scan = planned.item.scan;
    outcome.output = planned.item.output;
    std::string why =
        settings.skipDone ? redoReason(planned.item, plan.options) : "--skip-done not given";
    if (why.empty()) {
        outcome.status = ScanOutcome::Status::eSkipped;
        return outcome;
    }
    try {
        makeScan(planned.item, plan, settings, outcome);
        if (outcome.status == ScanOutcome::Status::eMade) outcome.detail = std::move(why);
    } catch (const std::bad_alloc&) {
        outcome.status = ScanOutcome::Status::eFailed;
        outcome.detail = planned.item.scan + ": not enough memory for the cloud";
    }
    return outcome;
}

}  // namespace

PieceReport runBatchPiece(const BatchPlan& plan, const BatchRunSettings& settings,
                          const ScanEnded& ended) {
    const auto start = std::chrono::steady_clock::now();
    PieceReport report;
    report.piece = settings.piece;
    report.pieces = plan.pieces;
    report.host = hostName();
    const std::vector<const PlannedScan*> scans = plan.piece(settings.piece);
    // A piece run again after a kill may find every cloud done and write nothing, so the
    // temporaries its killed run left would stay: its folders are swept first (this host's).
    std::set<std::string> folders;
    for (const PlannedScan* scan : scans)
        folders.insert(std::filesystem::path(scan->item.output).parent_path().string());
    for (const std::string& folder : folders) removeStaleTemporaries(folder);
    report.scans.resize(scans.size());
    std::mutex endedMutex;
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < scans.size(); i = next++) {
            report.scans[i] = runScan(*scans[i], plan, settings);
            if (ended) {
                std::lock_guard<std::mutex> lock(endedMutex);
                ended(report.scans[i]);
            }
        }
    };
    const std::size_t threads =
        std::min(scans.size(), static_cast<std::size_t>(std::max(1, settings.jobs)));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool) thread.join();
    report.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

}  // namespace qnworld::georef
