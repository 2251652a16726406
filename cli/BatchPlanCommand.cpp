/*
 * Registers batch-plan and runs it: the manifest is read into items, planBatch spreads them over
 * the requested pieces, and the plan is written as JSON for the batch command. The processing
 * options are given here and go into planBatch; batch itself has no flags for them. The closing
 * line shows the bytes of each piece, so an uneven split can be seen before jobs are started.
 */
#include "cli/BatchPlanCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>

#include "cli/ExitCode.h"
#include "cli/NumberChecks.h"
#include "common/AtomicFile.h"
#include "georef/BatchPlan.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld batch-plan: ";

}  // namespace

CLI::App* addBatchPlanCommand(CLI::App& app, BatchPlanArgs& args) {
    CLI::App* command = app.add_subcommand(
        "batch-plan", "Plan a batch run of the scans of a manifest, in pieces balanced by size");
    command
        ->add_option("MANIFEST", args.manifest,
                     "One scan a line: SCAN[<TAB>OUTPUT[<TAB>SENSORS]]; # comments; paths "
                     "relative to the manifest's folder")
        ->required();
    // Both bounds are std::size_t, so that the check reads the number in that type.
    command->add_option("--pieces", args.pieces, "Pieces, one per job array task")
        ->check(CLI::Range(std::size_t{1}, std::size_t{100000}))
        ->capture_default_str();
    command->add_option("-o,--output", args.plan, "The plan (JSON)")->required()->type_name("PLAN");
    command->add_flag("--allow-unmoved", args.options.allowUnmoved,
                      "Write a cloud even when no sensor sample moves its points");
    command
        ->add_option("--max-gap", args.options.maxGap,
                     "Leave out points farther than SECONDS from their nearest sensor sample")
        ->check(finiteNumber(false))
        ->type_name("SECONDS");
    command->add_flag("--fail-outside", args.options.failOutside,
                      "Fail a scan whose points lie outside the sensor samples' time span");
    // Kept as text and turned into a flag by runBatchPlan; the check lets through just these two
    // spellings.
    command
        ->add_option("--las-version", args.lasVersion,
                     "LAS outputs: 1.4 (point format 7) or 1.2 (point format 3)")
        ->check(CLI::IsMember({"1.4", "1.2"}))
        ->capture_default_str();
    return command;
}

int runBatchPlan(const BatchPlanArgs& args, Console& console) {
    std::vector<georef::BatchItem> items;
    std::vector<std::string> errors;
    // Reading hands back a list of errors, and all of them are shown at once, so a manifest can be
    // corrected in one go.
    if (!georef::readBatchManifest(args.manifest, items, errors)) {
        std::vector<std::string> lines;
        lines.reserve(errors.size());
        for (const std::string& error : errors) lines.push_back(kPrefix + error);
        console.messages(lines);
        return eExitDataError;
    }
    // Copied because args is const and las12 has still to be derived from the version text: "1.2"
    // sets it, "1.4" clears it.
    georef::BatchOptions options = args.options;
    options.las12 = args.lasVersion == "1.2";
    // The manifest's path is made absolute against the current folder, so what planBatch receives
    // does not depend on where a later job runs. The items are moved and must not be used
    // afterwards.
    const georef::BatchPlan plan = georef::planBatch(
        std::filesystem::absolute(args.manifest).string(), std::move(items), args.pieces, options);
    std::string error;
    if (!georef::writeBatchPlan(args.plan, plan, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    std::string bytes;
    // A space goes before each number but the first: pieces of 10 and 20 bytes give "10 20".
    for (const std::uint64_t piece : plan.pieceBytes())
        bytes += (bytes.empty() ? "" : " ") + std::to_string(piece);
    console.out() << "planned " << plan.scans.size() << " scans in " << plan.pieces
                  << " pieces into " << args.plan << "; bytes per piece: " << bytes << "\n";
    return eExitOk;
}

}  // namespace qnworld::app
