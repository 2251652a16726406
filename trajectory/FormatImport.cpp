/*
 * Brings a trajectory of one of four formats into the plan's content and onto the scanner's clock.
 * Delimited text goes through importTrajectory, which gets the projection and the content
 * directly. The other formats are read into TrackSamples, projected, checked against the sample
 * limit and then moved into the content. Both paths meet at toScanClock, which comes last because
 * it works on the times in the content.
 */
#include "trajectory/FormatImport.h"

#include "sensorfile/SensorFileWriter.h"
#include "trajectory/InertialBinary.h"
#include "trajectory/PoseList.h"
#include "trajectory/TrackSamples.h"

namespace qnworld::trajectory {
namespace {

// As many samples as memory may reasonably hold when parts are written.
constexpr std::size_t kMostSamplesHeld = std::size_t{1} << 31;

// Units per metre, to divide a length by: 2500 mm / 1000 = 2.5 m.
double lengthDivisor(LengthUnit unit) {
    return unit == LengthUnit::eMillimetre ? 1000.0 : unit == LengthUnit::eCentimetre ? 100.0 : 1.0;
}

TimeScale ownScale(TrajectoryFormat format) {
    switch (format) {
        case TrajectoryFormat::eInertialBinary:
            return TimeScale::eGpsWeekSeconds;
        case TrajectoryFormat::eNmea:
            return TimeScale::eUtcSecondsOfDay;
        case TrajectoryFormat::eDelimitedText:
        case TrajectoryFormat::ePoseList:
            break;
    }
    return TimeScale::eSensor;
}

bool readTrack(const std::string& path, const ImportPlan& plan, TrajectoryFormat format,
               TrackSamples& track, FormatReport& report, std::string& error) {
    const bool fixedUnits =
        format == TrajectoryFormat::eInertialBinary || format == TrajectoryFormat::eNmea;
    // Their readers take no divisor, so another unit would have no effect; it is refused before
    // anything is read.
    if (fixedUnits && plan.import.lengthUnit != LengthUnit::eMetre) {
        error =
            std::string("--unit: the ") + formatDescription(format) + " gives heights in metres";
        return false;
    }
    switch (format) {
        case TrajectoryFormat::eInertialBinary:
            return readInertialBinary(path, track, error);
        case TrajectoryFormat::eNmea:
            // The tally must exist before the reader gets a reference to it; for other formats it
            // stays empty.
            report.nmea.emplace();
            return readNmeaLog(path, track, *report.nmea, error);
        case TrajectoryFormat::ePoseList:
            return readPoseList(path, plan.projection != nullptr,
                                lengthDivisor(plan.import.lengthUnit), track, error);
        case TrajectoryFormat::eDelimitedText:
            break;
    }
    // Reached only for delimited text, which the caller sends to importTrajectory instead.
    return false;
}

}  // namespace

bool importTrajectoryFile(const std::string& path, ImportPlan& plan, bool wholeFile,
                          ImportSummary& summary, FormatReport& report, std::string& error) {
    report = FormatReport{};
    report.format = plan.format ? *plan.format : formatFromPath(path);
    // A copy, so that the scale and date filled in below do not change the plan.
    TimeBaseOptions time = plan.time;
    if (!plan.timeBaseGiven) time.scale = ownScale(report.format);
    if (report.format == TrajectoryFormat::eDelimitedText) {
        plan.import.sampleLimit = wholeFile ? 0 : kMostSamplesHeld;
        if (!importTrajectory(path, plan.import, plan.projection.get(), plan.content, summary,
                              error))
            return false;
    } else {
        summary = ImportSummary{};
        TrackSamples track;
        if (!readTrack(path, plan, report.format, track, report, error) ||
            !projectTrack(track, plan.projection.get(), plan.import.north, path, summary, error))
            return false;
        // A date given in the plan wins over the one found in the file.
        if (track.date && !time.date) time.date = track.date;
        report.attitude = track.hasAttitude();
        const std::size_t limit = sensorfile::maxSamples(false, report.attitude);
        if (wholeFile && track.times.size() > limit) {
            error = path + ": " + std::to_string(track.times.size()) + " samples, more than the " +
                    std::to_string(limit) +
                    " the plug-in reads from one sensor position file; give the scans (--scan) "
                    "to write one file per scan";
            return false;
        }
        // Empties track, so everything that reads it must come before this.
        moveIntoContent(std::move(track), plan.content, summary);
    }
    if (!toScanClock(plan.content.times, time, report.chain, error)) return false;
    // The summary was filled before the conversion, so its end times are set again; front and back
    // need at least one sample.
    if (report.chain.converted) {
        summary.firstTime = plan.content.times.front();
        summary.lastTime = plan.content.times.back();
    }
    return true;
}

}  // namespace qnworld::trajectory
