/*
 * Registers the batch command and runs it: CLI11 fills BatchArgs while parsing, and runBatch then
 * reads the plan, settles which piece to make and hands both to georef::runBatchPiece. What can be
 * refused early, an unreadable plan, a bad shard or an unusable report target, is checked before
 * any scan is started. Failed scans are told through a callback, while the totals and the optional
 * JSON report come from the returned PieceReport.
 */
#include "cli/BatchCommand.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "cli/ExitCode.h"
#include "common/AtomicFile.h"
#include "common/NumberText.h"
#include "georef/BatchRun.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld batch: ";

// Takes the text only when all of it is one decimal number that fits: from_chars stops at the
// first foreign character, so "3x" leaves stop short of end, and a sign, a space or an overflow
// fails as well.
bool readCount(std::string_view text, std::size_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return !text.empty() && failure == std::errc() && stop == end;
}

// "K/N" for a plan of N pieces, K from 0; else false with the reason.
bool parseShard(const std::string& text, std::size_t pieces, std::size_t& piece, std::string& why) {
    const std::size_t slash = text.find('/');
    std::size_t count = 0;
    // With four pieces, "2/4" gives piece 2 and count 4. "1/2/4" is refused here, as the part
    // after the first slash is not a plain number.
    if (slash == std::string::npos || !readCount(std::string_view(text).substr(0, slash), piece) ||
        !readCount(std::string_view(text).substr(slash + 1), count)) {
        why = "--shard " + text + ": expected K/N, K from 0 to N-1";
        return false;
    }
    // N must repeat the plan's own number of pieces, so a job array sized for another plan is
    // refused. K counts from 0, which makes "4/4" out of range.
    if (count != pieces || piece >= count) {
        why = "--shard " + text + " does not fit the plan of " + std::to_string(pieces) + " pieces";
        return false;
    }
    return true;
}

}  // namespace

CLI::App* addBatchCommand(CLI::App& app, BatchArgs& args) {
    CLI::App* command = app.add_subcommand("batch", "Make the clouds of one piece of a batch plan");
    command->add_option("PLAN", args.plan, "The plan batch-plan wrote")->required();
    command
        ->add_option("--shard", args.shard,
                     "Piece K of the plan's N (K from 0, as a job array's task id); default: "
                     "the whole plan")
        ->type_name("K/N");
    command->add_option("-j,--jobs", args.jobs, "Scans made in parallel")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    command->add_option("--threads", args.threads, "Threads per scan")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    command->add_flag("--skip-done", args.skipDone,
                      "Leave alone each cloud whose done record agrees with its inputs and "
                      "options");
    command->add_option("--report", args.report, "Write the piece's report as JSON to FILE")
        ->type_name("FILE");
    return command;
}

int runBatch(const BatchArgs& args, Console& console) {
    georef::BatchPlan plan;
    std::string error;
    if (!georef::readBatchPlan(args.plan, plan, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    georef::BatchRunSettings settings;
    // Without a shard, every scan is moved to piece 0 of 1, so that one piece covers the whole
    // plan whatever split was planned.
    if (args.shard.empty()) {
        for (georef::PlannedScan& scan : plan.scans) scan.piece = 0;
        plan.pieces = 1;
    } else if (!parseShard(args.shard, plan.pieces, settings.piece, error)) {
        console.message(kPrefix + error);
        return eExitUsage;
    }
    // Checked before the run, so that a bad report path does not show only after the scans were
    // made.
    if (!args.report.empty() && !checkOutputTarget(args.report, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    settings.jobs = args.jobs;
    settings.threads = args.threads;
    settings.skipDone = args.skipDone;
    const georef::PieceReport report =
        georef::runBatchPiece(plan, settings, [&](const georef::ScanOutcome& outcome) {
            if (outcome.status == georef::ScanOutcome::Status::eFailed)
                console.message(kPrefix + outcome.detail);
        });
    // Indexed by the numeric value of Status, so the enum's order must stay made, skipped, failed;
    // the result line and the exit code both rely on it.
    std::size_t counts[3] = {0, 0, 0};
    for (const georef::ScanOutcome& outcome : report.scans)
        ++counts[static_cast<int>(outcome.status)];
    std::string seconds;
    appendFixed(seconds, report.wallSeconds, 2);
    console.out() << "piece " << report.piece << "/" << report.pieces << ": " << counts[0]
                  << " made, " << counts[1] << " skipped, " << counts[2] << " failed in " << seconds
                  << " s\n";
    // Comes after the result line, so the totals are printed even when the report cannot be
    // written; that alone turns the run into a data error.
    if (!args.report.empty() && !georef::writePieceReport(args.report, report, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    return counts[2] == 0 ? eExitOk : eExitDataError;
}

}  // namespace qnworld::app
