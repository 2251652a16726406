/*
 * Turns a tab-separated manifest into items with absolute paths, gathering the faults it meets
 * instead of stopping at the first one. Each line is split, resolved against the manifest's folder
 * and checked by itself as it is read. Comparisons between lines wait until the whole file is in,
 * since an output may clash with a scan named further down. Both stages append to the caller's
 * error list, and the result is judged by whether that list grew.
 */
#include "georef/BatchManifest.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "common/InputFile.h"
#include "common/OutputIdentity.h"
#include "qnworld/plugin/FilesBesideScan.h"

namespace qnworld::georef {

namespace {

namespace fs = std::filesystem;

// Empty fields are kept and there is at least one entry: "a\t\tb" gives "a", "" and "b", and "a\t"
// gives "a" and "".
std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos;
         start = tab + 1, tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// An absolute `path` replaces `folder` in the join, so only a relative one is resolved against it:
// "../x.ply" from /data/day1 becomes /data/x.ply. Normalizing works on the text alone and does not
// follow links.
std::string absoluteFrom(const fs::path& folder, const std::string& path) {
    return (folder / path).lexically_normal().string();
}

// The line of the first of `files` that is `file`, or 0.
std::size_t lineOf(const FileIdentity& file,
                   const std::vector<std::pair<FileIdentity, std::size_t>>& files) {
    for (const auto& [other, line] : files)
        if (file.sameAs(other)) return line;
    // Free to mean "none", as manifest lines count from 1.
    return 0;
}

// The comparison is exact, so "a.PLY" is refused.
bool knownCloudExtension(const std::string& path) {
    const std::string extension = fs::path(path).extension().string();
    return extension == ".ply" || extension == ".las" || extension == ".csv" || extension == ".xyz";
}

class ManifestReader {
public:
    // The path is made absolute before its parent is taken: a bare "day.txt" has an empty parent,
    // and the items' paths would stay relative.
    ManifestReader(std::string path, std::vector<std::string>& errors)
        : path_(std::move(path)),
          folder_(fs::absolute(fs::path(path_)).parent_path()),
          errors_(errors) {}

    // A line that fails its own checks adds no item, so it takes no part in checkOutputs.
    void readLine(std::string line, std::size_t number, std::vector<BatchItem>& items) {
        // The file is read as binary and split at '\n', so a CRLF ending leaves a '\r' that would
        // stick to the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') return;
        const std::vector<std::string> fields = tabFields(line);
        if (fields.size() > 3) {
            fail(number, "more than three tab-separated fields (scan, output, sensor file)");
            return;
        }
        if (fields[0].empty()) {
            fail(number, "no scan in the first field");
            return;
        }
        BatchItem item;
        item.line = number;
        item.scan = absoluteFrom(folder_, fields[0]);
        const std::string output = fields.size() > 1 ? fields[1] : std::string();
        // /data/a.las without an output field gives /data/a.ply. A scan that already ends in .ply
        // gets its own path here, which checkOutputs then compares with the scans.
        item.output = output.empty() ? fs::path(item.scan).replace_extension(".ply").string()
                                     : absoluteFrom(folder_, output);
        if (fields.size() > 2 && !fields[2].empty())
            item.sensors = absoluteFrom(folder_, fields[2]);
        if (check(item)) items.push_back(std::move(item));
    }

    // Outputs named twice or naming a scan or sensor position file, once every line is known:
    // compared by RunFiles' rule, so that a link, a hard link or a "../" does not let a line
    // write over what another reads or writes.
    void checkOutputs(const std::vector<BatchItem>& items) {
        std::vector<std::pair<FileIdentity, std::size_t>> scans;
        std::vector<std::pair<FileIdentity, std::size_t>> sensors;
        for (const BatchItem& item : items) {
            scans.emplace_back(FileIdentity(item.scan), item.line);
            // An item without a sensor field is entered under the name derived from its scan, so
            // that file is guarded against being replaced too.
            sensors.emplace_back(
                FileIdentity(item.sensors.empty() ? sensorFileName(item.scan) : item.sensors),
                item.line);
        }
        std::vector<std::pair<FileIdentity, std::size_t>> outputs;
        for (const BatchItem& item : items) {
            const FileIdentity output(item.output);
            if (const std::size_t scan = lineOf(output, scans)) {
                fail(item.line, item.output + ": the output would replace the scan of line " +
                                    std::to_string(scan));
                continue;
            }
            if (const std::size_t sensor = lineOf(output, sensors)) {
                fail(item.line, item.output +
                                    ": the output would replace the sensor position file of line " +
                                    std::to_string(sensor));
                continue;
            }
            if (const std::size_t first = lineOf(output, outputs)) {
                fail(item.line, item.output + ": also the output of line " + std::to_string(first));
                continue;
            }
            outputs.emplace_back(output, item.line);
        }
    }

    void fail(std::size_t number, const std::string& what) {
        errors_.push_back(path_ + ":" + std::to_string(number) + ": " + what);
    }

private:
    // Goes on after a fault, so that one line can report its scan, sensor file and output
    // together.
    bool check(const BatchItem& item) {
        bool ok = true;
        if (fileKind(item.scan) != FileKind::eRegular) {
            fail(item.line, item.scan + ": " +
                                (fileKind(item.scan) == FileKind::eAbsent ? "no such scan"
                                                                          : "not a regular file"));
            ok = false;
        }
        // Only a sensor file named in the manifest has to exist; the default one may be absent.
        if (!item.sensors.empty() && fileKind(item.sensors) != FileKind::eRegular) {
            fail(item.line, item.sensors + ": no such sensor position file");
            ok = false;
        }
        if (!knownCloudExtension(item.output)) {
            fail(item.line,
                 item.output + ": unknown output format (expected .ply, .las, .csv or .xyz)");
            ok = false;
        }
        return ok;
    }

    // Has to stay declared before folder_, whose initializer reads it.
    std::string path_;
    fs::path folder_;
    std::vector<std::string>& errors_;
};

}  // namespace

bool readBatchManifest(const std::string& path, std::vector<BatchItem>& items,
                       std::vector<std::string>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back(path + ": cannot read the manifest");
        return false;
    }
    // The caller's list may already hold errors, so only growth from here on counts as failure.
    const std::size_t errorsBefore = errors.size();
    ManifestReader reader(path, errors);
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number)
        reader.readLine(line, number, items);
    reader.checkOutputs(items);
    if (items.empty() && errors.size() == errorsBefore)
        errors.push_back(path + ": no scans in the manifest");
    return errors.size() == errorsBefore;
}

}  // namespace qnworld::georef
