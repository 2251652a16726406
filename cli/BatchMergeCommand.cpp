/*
 * Registers batch-merge and runs it: the piece reports are all read, merged in memory and written
 * as one file, and only then are the problems and totals printed. The first report that cannot be
 * read ends the command before anything is written.
 */
#include "cli/BatchMergeCommand.h"

#include <CLI/CLI.hpp>

#include "cli/ExitCode.h"
#include "georef/BatchReport.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld batch-merge: ";

}  // namespace

CLI::App* addBatchMergeCommand(CLI::App& app, BatchMergeArgs& args) {
    CLI::App* command =
        app.add_subcommand("batch-merge", "Merge the pieces' reports of a batch run into one");
    command->add_option("REPORT", args.reports, "Reports of batch --report")->required();
    command->add_option("-o,--output", args.merged, "The merged report (JSON)")
        ->required()
        ->type_name("MERGED");
    return command;
}

int runBatchMerge(const BatchMergeArgs& args, Console& console) {
    // Sized up front, so each report is read into its own slot, in the order of the arguments.
    std::vector<georef::PieceReport> reports(args.reports.size());
    std::string error;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (!georef::readPieceReport(args.reports[i], reports[i], error)) {
            console.message(kPrefix + error);
            return eExitDataError;
        }
    }
    georef::MergedReport merged;
    // The reports are moved into the merge and must not be used after it. Writing is tried only
    // when merging succeeded, so error holds the reason of whichever step failed.
    if (!georef::mergePieceReports(std::move(reports), merged, error) ||
        !georef::writeMergedReport(args.merged, merged, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    std::vector<std::string> lines;
    for (const georef::PieceReport& report : merged.pieces)
        for (const georef::ScanOutcome& outcome : report.scans)
            if (outcome.status == georef::ScanOutcome::Status::eFailed)
                lines.push_back(kPrefix + "piece " + std::to_string(report.piece) + ": " +
                                outcome.detail);
    // Missing pieces do not stop the merge: the merged file is already written by now, and they
    // show as messages.
    for (const std::size_t piece : merged.missingPieces)
        lines.push_back(kPrefix + "no report of piece " + std::to_string(piece));
    console.messages(lines);
    console.out() << "merged " << merged.pieces.size() << " reports into " << args.merged << ": "
                  << merged.made + merged.skipped + merged.failed << " scans, " << merged.made
                  << " made, " << merged.skipped << " skipped, " << merged.failed << " failed\n";
    // An incomplete merge still leaves its file behind, so a caller has to look at the exit code
    // and not at the file's presence.
    return merged.complete() ? eExitOk : eExitDataError;
}

}  // namespace qnworld::app
