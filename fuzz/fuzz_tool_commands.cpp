// Fuzz target for the tool's `info` and `georef` commands, run in-process
// through the tool's own argument parsing on files made from the input.
//
// Input: one option byte, then the files, separated by kSeparator: the scan
// (scan.qns), its sensor position file (scan.user.qnpos) and part files
// (scan.p0, scan.p1, ...; a scan's PART section names them). The files live
// in a scratch folder of the process, emptied for every input; every output
// path is fixed inside it, so no input makes the tool write elsewhere.
//
// Option byte: bit 0 selects georef (else info); info: bit 1 --json;
// georef: bits 1-2 the cloud format (ply, las, csv, xyz), bit 3 -o instead
// of an output named after the scan, bit 4 --log, bit 5 --report, bit 6
// -j 2, bit 7 the scan given twice (then never with -o, which names one
// output; the two clouds under one name are refused as a usage error).
//
// Beyond the sanitizers, the target checks what the tool promises: exit
// code 0 or 1, a message on stderr for a failure, info --json printing
// valid JSON, no temporary left in the folder, and a failed georef leaving
// no cloud behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ScratchFolder.h"
#include "cli/App.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace {

constexpr std::string_view kSeparator = "\n--qnworld-fuzz-file--\n";

// The cost of a georef grows with the points a scan declares, not with
// its bytes (points without measurements take none); beyond this many the
// run only times out.
constexpr std::int64_t kMaxPoints = 1 << 16;

void require(bool holds) {
    if (!holds) std::abort();
}

std::vector<std::string_view> split(std::string_view bytes) {
    std::vector<std::string_view> chunks;
    for (;;) {
        const std::size_t at = bytes.find(kSeparator);
        chunks.push_back(bytes.substr(0, at));
        if (at == std::string_view::npos) return chunks;
        bytes.remove_prefix(at + kSeparator.size());
    }
}

bool tooManyPoints(std::string_view scanBytes) {
    qnworld::standin::ScanData scan;
    std::string error;
    if (!qnworld::standin::parseScan(reinterpret_cast<const std::uint8_t*>(scanBytes.data()),
                                     scanBytes.size(), "scan.qns", scan, error))
        return false;
    return static_cast<std::int64_t>(scan.description.lineCount) * scan.description.pixelsPerLine >
           kMaxPoints;
}

bool hasTemporaries(const fuzzsupport::ScratchFolder& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] == '.') return true;
    }
    return false;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const std::uint8_t options = data[0];
    const std::vector<std::string_view> files =
        split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (tooManyPoints(files[0])) return 0;

    const fuzzsupport::ScratchFolder& folder = fuzzsupport::ScratchFolder::get();
    folder.clear();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = i == 0   ? "scan.qns"
                                 : i == 1 ? "scan.user.qnpos"
                                          : "scan.p" + std::to_string(i - 2);
        if (!folder.put(name, reinterpret_cast<const std::uint8_t*>(files[i].data()),
                        files[i].size()))
            return 0;
    }

    const std::string scan = folder.file("scan.qns");
    const bool georef = (options & 1) != 0;
    static const char* const kFormats[] = {"ply", "las", "csv", "xyz"};
    const char* format = kFormats[(options >> 1) & 3];
    const bool twice = georef && (options & 128) != 0;
    const bool namedOutput = (options & 8) != 0 && !twice;
    const std::string cloud = namedOutput ? folder.file(std::string("out.") + format)
                                          : folder.file(std::string("scan.") + format);
    const std::string report = folder.file("report.json");

    std::vector<std::string> args{"qnworld", georef ? "georef" : "info", scan};
    if (twice) args.push_back(scan);
    if (!georef && (options & 2)) args.emplace_back("--json");
    if (georef) {
        args.insert(args.end(), {"--no-progress", "-j", (options & 64) ? "2" : "1"});
        if (namedOutput)
            args.insert(args.end(), {"-o", cloud});
        else
            args.insert(args.end(), {"--format", format});
        if (options & 16) args.emplace_back("--log");
        if (options & 32) args.insert(args.end(), {"--report", report});
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());

    std::ostringstream out, err;
    const int code =
        qnworld::app::runApp(static_cast<int>(argv.size()), argv.data(), out, err, false);

    require(twice ? code == 2 : code == 0 || code == 1);
    const std::string messages = err.str();
    if (code != 0) require(!messages.empty() && messages.back() == '\n');
    require(!hasTemporaries(folder));
    if (georef) require(exists(cloud) == (code == 0));
    if (!georef && (options & 2) && !out.str().empty()) require(nlohmann::json::accept(out.str()));
    folder.clear();
    return 0;
}
