/*
 * Reports the header data of one cloud file, as JSON or as indented text. runCloudInfo fills a
 * single CloudFileInfo through readCloudFileInfo and passes it to describe or printText, which
 * only read it. Both forms treat PLY apart from the other kinds: PLY shows its encoding, the
 * others a point format and a mark when compressed. When reading fails, one message goes to the
 * error stream and nothing to the output stream.
 */
#include "cli/CloudInfoCommand.h"

#include <nlohmann/json.hpp>

#include "cli/ExitCode.h"
#include "cli/JsonText.h"
#include "cloud/CloudFileInfo.h"
#include "common/NumberText.h"
#include "common/PrintableText.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld info: ";

// Absent values mostly stay in the object as null, so a consumer can rely on keys such as
// recordLength, bounds and crs; runTimeBase is instead left out when empty.
nlohmann::json describe(const cloud::CloudFileInfo& info) {
    nlohmann::json j;
    j["cloud"] = info.path;
    j["format"] = cloud::cloudKindName(info.kind);
    j["version"] = info.version;
    if (info.kind == cloud::CloudKind::ePly) {
        j["encoding"] = info.encoding;
    } else {
        j["pointFormat"] = info.pointFormat;
        // For kinds other than PLY the encoding text serves only as a flag here: a non-empty value
        // means compressed.
        j["compressed"] = !info.encoding.empty();
        j["timeBase"] = info.timeBase;
        if (!info.runTimeBase.empty())
            j["runTimeBase"] = {{"base", info.runTimeBase}, {"offset", info.runTimeOffset}};
    }
    j["recordLength"] = info.recordLength ? nlohmann::json(info.recordLength) : nullptr;
    j["points"] = info.points;
    if (info.hasBounds) {
        j["bounds"] = {{"x", {info.min[0], info.max[0]}},
                       {"y", {info.min[1], info.max[1]}},
                       {"z", {info.min[2], info.max[2]}}};
    } else {
        j["bounds"] = nullptr;
    }
    nlohmann::json schema = nlohmann::json::array();
    for (const cloud::CloudFileInfo::Field& f : info.schema)
        schema.push_back({{"name", f.name}, {"type", f.type}});
    j["schema"] = schema;
    if (info.hasCrs()) {
        nlohmann::json crs;
        const std::string name = info.crsName();
        crs["name"] = name.empty() ? nlohmann::json(nullptr) : nlohmann::json(name);
        crs["wkt"] = info.crsWkt.empty() ? nlohmann::json(nullptr) : nlohmann::json(info.crsWkt);
        // Code 0 means no key and becomes null: projected 25832 with the others 0 gives 25832,
        // null, null.
        const auto code = [](int epsg) { return epsg ? nlohmann::json(epsg) : nullptr; };
        if (info.kind == cloud::CloudKind::eLas) {
            crs["geoKeys"] = {{"projected", code(info.crsProjectedEpsg)},
                              {"geographic", code(info.crsGeographicEpsg)},
                              {"vertical", code(info.crsVerticalEpsg)}};
        }
        j["crs"] = crs;
    } else {
        j["crs"] = nullptr;
    }
    return j;
}

// Joins the WKT and the key codes, whichever exist: a WKT named A with projected code 25832 gives
// "A (WKT); projected EPSG:25832 (GeoTIFF keys)".
std::string crsText(const cloud::CloudFileInfo& info) {
    if (!info.hasCrs()) return "none";
    std::string text;
    if (!info.crsWkt.empty()) {
        const std::string name = info.crsName();
        text = (name.empty() ? "unnamed" : name) + " (WKT)";
    }
    std::string keys;
    // Only the first entry names its type; the list's element type is deduced from it, so the bare
    // entries after it depend on it.
    for (const auto& [what, code] :
         {std::pair<const char*, int>{"projected", info.crsProjectedEpsg},
          {"geographic", info.crsGeographicEpsg},
          {"vertical", info.crsVerticalEpsg}}) {
        if (code)
            keys += std::string(keys.empty() ? "" : ", ") + what + " EPSG:" + std::to_string(code);
    }
    if (!keys.empty()) text += (text.empty() ? "" : "; ") + keys + " (GeoTIFF keys)";
    return text;
}

// Texts go through printableText here because the output stream, unlike Console::message, escapes
// nothing itself.
void printText(const cloud::CloudFileInfo& info, std::ostream& out) {
    out << "cloud " << printableText(info.path) << "\n  " << cloud::cloudKindName(info.kind) << " "
        << printableText(info.version);
    if (info.kind == cloud::CloudKind::ePly) {
        out << ", " << printableText(info.encoding);
    } else {
        out << ", point format " << info.pointFormat;
        if (!info.encoding.empty()) out << " (compressed)";
    }
    if (info.recordLength) out << ", " << info.recordLength << "-byte records";
    out << ", " << info.points << " points\n";
    if (info.hasBounds) {
        out << "  bounds x " << shortestText(info.min[0]) << " .. " << shortestText(info.max[0])
            << ", y " << shortestText(info.min[1]) << " .. " << shortestText(info.max[1]) << ", z "
            << shortestText(info.min[2]) << " .. " << shortestText(info.max[2]) << "\n";
    } else {
        out << "  bounds: none\n";
    }
    if (!info.timeBase.empty()) out << "  time: " << printableText(info.timeBase) << "\n";
    // An offset is shown only for a base other than scan: base gps with offset 12.5 reads "gps
    // time (scan time + 12.5 s)".
    if (info.runTimeBase == "scan") {
        out << "  time base: scan time (seconds since the scan's first line)\n";
    } else if (!info.runTimeBase.empty()) {
        out << "  time base: " << printableText(info.runTimeBase) << " time (scan time + "
            << shortestText(info.runTimeOffset) << " s)\n";
    }
    out << "  CRS: " << printableText(crsText(info)) << "\n";
    out << "  fields (" << info.schema.size() << ")\n";
    for (const cloud::CloudFileInfo::Field& f : info.schema)
        out << "    " << printableText(f.name) << ": " << printableText(f.type) << "\n";
}

}  // namespace

int runCloudInfo(const std::string& path, bool json, Console& console) {
    cloud::CloudFileInfo info;
    std::string error;
    if (!cloud::readCloudFileInfo(path, info, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    if (json)
        console.out() << jsonText(describe(info), 2) << "\n";
    else
        printText(info, console.out());
    return eExitOk;
}

}  // namespace qnworld::app
