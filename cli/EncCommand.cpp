/*
 * Exports encoder values for the parts of a scan and reports the fate of each target file. runEnc
 * opens the scan, checks the scanner model, works out the paths the export should produce and
 * refuses clashes among them, then calls MakeEncFile. The outcome per file comes from comparing
 * what stood at its path before the export with what is there afterwards, so the order of these
 * steps matters.
 */
#include "cli/EncCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <vector>

#include "cli/ExitCode.h"
#include "common/InputFile.h"
#include "common/OutputIdentity.h"
#include "georef/OpenScan.h"
#include "georef/WriteProbe.h"
#include "qnworld/encoder/EncoderExport.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanData.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld enc: ";

// Has to yield the path MakeEncFile writes to, since runEnc looks there for the result.
std::string encoderFileName(const QNScanPart& part, const std::string& suffix) {
    qnsdll::FileName name(part.fileName);
    name.RemoveExt(".qns");
    name += suffix;
    name += ".enc";
    return name.c_str();
}

bool fileExists(const std::string& path) { return fileKind(path) != FileKind::eAbsent; }

}  // namespace

CLI::App* addEncCommand(CLI::App& app, EncArgs& args) {
    CLI::App* command =
        app.add_subcommand("enc", "Write the encoder values of every line, one file per part");
    command->add_option("SCAN", args.scan, "Scan file (.qns)")->required();
    command->add_option("--suffix", args.suffix, "Text between part name and .enc");
    return command;
}

int runEnc(const EncArgs& args, Console& console) {
    std::string error;
    std::unique_ptr<QNSLinebyline> reader = georef::openScanFile(args.scan, error);
    if (!reader) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    const char* model = reader->model->modelName();
    if (std::strcmp(model, qnworld::standin::kProfilerEncModelName) != 0) {
        console.message(kPrefix + args.scan + ": scanner model \"" + model +
                        "\" has no encoders (expected \"" +
                        qnworld::standin::kProfilerEncModelName + "\"); no file written");
        return eExitDataError;
    }
    struct Target {
        std::string path;
        FileKind before;
    };
    std::vector<Target> targets;
    const QNScanParts& parts = reader->scanParts;
    // An encoder file named like the scan, one of its parts or another
    // part's encoder file (a suffix, a link) would be written over it.
    RunFiles files;
    files.addInput(args.scan, "scan");
    for (const QNScanPart& part : parts.parts) files.addInput(part.fileName.c_str(), "part");
    // Limits the range to existing parts: first -1 and end 5 with three parts visits 0, 1 and 2.
    for (std::int32_t i = std::max(parts.first, 0);
         i < parts.end && static_cast<std::size_t>(i) < parts.parts.size(); ++i) {
        const std::string path =
            encoderFileName(parts.parts[static_cast<std::size_t>(i)], args.suffix);
        // The kind is taken before the export; afterwards a new file and an older one look alike.
        targets.push_back({path, fileKind(path)});
        files.addOutput(path, "encoder file");
    }
    // A clash ends the command before MakeEncFile can write anything.
    if (!files.check(error)) {
        console.message(kPrefix + error);
        return eExitUsage;
    }
    const bool exported = MakeEncFile(reader.get(), args.suffix);
    bool allWritten = exported;
    // Runs even when the export reported failure, so that files which did get written are still
    // listed.
    for (const Target& target : targets) {
        if (target.before == FileKind::eSpecial) {
            allWritten = false;
            console.message(kPrefix + target.path + ": not a regular file; left alone");
        } else if (target.before != FileKind::eAbsent) {
            // An existing file is no failure: the exit code stays as the other files and the
            // export leave it.
            console.out() << "left " << target.path << " (exists)\n";
        } else if (fileExists(target.path)) {
            console.out() << "wrote " << target.path << '\n';
        } else {
            allWritten = false;
            const std::string why = georef::whyNotWritable(target.path);
            console.message(kPrefix + "could not write " + target.path +
                            (why.empty() ? std::string() : ": " + why));
        }
    }
    return allWritten ? eExitOk : eExitDataError;
}

}  // namespace qnworld::app
