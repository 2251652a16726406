#include "georef/SensorFileCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "georef/TimingFaultLines.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/plugin/SensorFileReport.h"

namespace qnworld::georef {

namespace {

namespace fs = std::filesystem;

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Why the plug-in could not open a file that exists. Opened without
// blocking, so that a FIFO under the name does not hang the run.
std::string whyNotOpened(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) return ec.message();
    if (fs::is_directory(status)) return "it is a folder";
    if (!fs::is_regular_file(status)) return "not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "it cannot be opened";
}

// What stops samples from moving points, or empty when nothing does.
struct Finding {
    // Whatever allowUnmoved says: a file that is there but lost would
    // otherwise vanish behind a warning.
    bool fatal = false;
    std::string text;
};

std::string notWellFormed(const std::string& parseError) {
    return "cannot be read completely: it is not well-formed XML (" + parseError + ")";
}

Finding unreadable(const std::string& scanPath, const std::string& path, const std::string& why) {
    return {true, scanPath + ": sensor position file " + path + " " + why};
}

// The plug-in keeps what the XML parser read up to an error, so a file
// read but not well formed is as unreadable as one refused.
Finding checkReport(const RunSensorFile& file, const std::string& scanPath) {
    const SensorFileReport& report = file.report;
    if (report.status == SensorFileStatus::eRead && report.parseError.empty()) return {};
    return unreadable(scanPath, file.path, whySensorFileUnread(report, file.path));
}

Finding checkNamedFile(const RunSensorFile& file, const std::string& scanPath) {
    if (!file.nameConverted)
        return unreadable(scanPath, file.path, "cannot be read: not a UTF-8 name");
    if (!exists(file.path)) return unreadable(scanPath, file.path, "cannot be read: no such file");
    return checkReport(file, scanPath);
}

Finding checkFileBeside(const RunSensorFile& file, const std::string& scanPath) {
    if (file.report.status != SensorFileStatus::eRead && !exists(file.path))
        return {false, scanPath + ": no sensor position file " + file.path};
    return checkReport(file, scanPath);
}

// A track moves points only with a time base and samples to look up.
std::string unusableTrack(const DynamicWorld& world) {
    const TrackSummary track = summariseTrack(world);
    if (track.sync == SyncKind::eNone) return "gives no synchronised track";
    if (track.sampleCount == 0) return "gives no sensor samples";
    return {};
}

}  // namespace

std::string whySensorFileUnread(const SensorFileReport& report, const std::string& path) {
    switch (report.status) {
        case SensorFileStatus::eRead:
            return notWellFormed(report.parseError);
        case SensorFileStatus::eRefused:
            return "cannot be read completely: " + report.refusal;
        default:
            return "cannot be read: " + whyNotOpened(path);
    }
}

bool settleSensorFile(const DynamicWorld& world, const RunSensorFile& file,
                      const std::string& scanPath, const StrictOptions& options,
                      std::vector<std::string>& warnings, std::string& error) {
    const std::string& path = file.path;
    Finding finding = file.named ? checkNamedFile(file, scanPath) : checkFileBeside(file, scanPath);
    if (finding.text.empty()) {
        const std::string unusable = unusableTrack(world);
        if (!unusable.empty())
            finding.text = scanPath + ": sensor position file " + path + " " + unusable;
    }
    if (finding.text.empty()) {
        // Samples would move the points, but by the wrong times: only falling
        // times, on request, may pass. The first fault is the error, the
        // others warnings.
        TrackSummary track = summariseTrack(world);
        if (options.allowFallingTimes) track.sampleTimesOutOfOrder = 0;
        std::vector<std::string> faults = timingFaultLines(track, scanPath, path);
        if (!faults.empty()) {
            error = faults.front();
            warnings.insert(warnings.end(), faults.begin() + 1, faults.end());
            return false;
        }
        return true;
    }
    if (finding.fatal || !options.allowUnmoved) {
        error = finding.fatal ? finding.text : finding.text + "; no sample would move the points";
        return false;
    }
    warnings.push_back(finding.text + "; points are not moved by sensor samples");
    return true;
}

}  // namespace qnworld::georef
