/*
 * Finds the first point at which two parsed sensor contents differ and names it in a short string.
 * The comparison runs in a fixed order: sensor declarations, sample groups, PPS settings,
 * interpolation and last the parse error. Each stage returns on its first mismatch, so a later
 * difference stays unreported until the earlier ones are gone. The sample comparisons build on the
 * overload of same for doubles.
 */
#include "SensorContentCompare.h"

#include <cstring>
#include <sstream>

namespace sensortest {
namespace {

// With == a NaN would differ from itself and -0.0 would equal 0.0. Comparing bytes also means that
// two NaNs with different payloads count as different.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string declarationDifference(const qnworld::sensorfile::Declaration& a,
                                  const qnworld::sensorfile::Declaration& b) {
    if (a.id != b.id) return "id";
    if (a.kind != b.kind) return "kind";
    if (a.hasResolution != b.hasResolution || a.resolution != b.resolution) return "resolution";
    if (a.hasUnit != b.hasUnit || a.unitText != b.unitText || a.unit != b.unit) return "unit";
    if (a.use != b.use) return "use";
    if (a.hasSync != b.hasSync || a.syncName != b.syncName || a.syncHours != b.syncHours ||
        a.syncMinutes != b.syncMinutes || !same(a.syncSeconds, b.syncSeconds)) {
        return "sync";
    }
    return "";
}

bool same(const qnworld::sensorfile::AngleSample& a, const qnworld::sensorfile::AngleSample& b) {
    return same(a.time, b.time) && same(a.angle, b.angle) && a.timed == b.timed;
}
bool same(const qnworld::sensorfile::PositionSample& a,
          const qnworld::sensorfile::PositionSample& b) {
    return same(a.time, b.time) && same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
bool same(const qnworld::sensorfile::FlagSample& a, const qnworld::sensorfile::FlagSample& b) {
    return same(a.time, b.time) && a.flag == b.flag;
}

template <class Sample>
std::string groupDifference(const char* name, const qnworld::sensorfile::Group<Sample>& a,
                            const qnworld::sensorfile::Group<Sample>& b) {
    std::ostringstream out;
    // Checked before the sizes, because a group that was found empty and one that was not found
    // can both hold zero samples.
    if (a.found != b.found) {
        out << name << " found " << a.found << " / " << b.found;
        return out.str();
    }
    if (a.samples.size() != b.samples.size()) {
        out << name << " samples " << a.samples.size() << " / " << b.samples.size();
        return out.str();
    }
    // The sizes are equal by now, so the index is valid in both groups.
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        if (!same(a.samples[i], b.samples[i])) {
            out << name << " sample " << i;
            return out.str();
        }
    }
    return "";
}

}  // namespace

std::string contentDifference(const qnworld::sensorfile::Content& a,
                              const qnworld::sensorfile::Content& b) {
    if (a.sensors.size() != b.sensors.size()) return "number of sensors";
    for (std::size_t i = 0; i < a.sensors.size(); ++i) {
        const std::string d = declarationDifference(a.sensors[i], b.sensors[i]);
        if (!d.empty()) return "sensor " + std::to_string(i) + ": " + d;
    }
    // The braced list computes all five results before the loop starts, and its order decides
    // which group is reported when several differ.
    for (const std::string& d :
         {groupDifference("angles", a.angles, b.angles),
          groupDifference("positions", a.positions, b.positions),
          groupDifference("flags", a.flags, b.flags), groupDifference("rolls", a.rolls, b.rolls),
          groupDifference("pitches", a.pitches, b.pitches)}) {
        if (!d.empty()) return d;
    }
    const qnworld::sensorfile::Pps& p = a.pps;
    const qnworld::sensorfile::Pps& q = b.pps;
    // Start and stop go through same, so two unset or NaN bounds with equal bytes match.
    if (p.present != q.present || p.idIsPps != q.idIsPps || p.use != q.use || p.show != q.show ||
        p.useTime != q.useTime || p.hasStart != q.hasStart || p.hasStop != q.hasStop ||
        !same(p.start, q.start) || !same(p.stop, q.stop)) {
        return "pps";
    }
    if (a.interpolation != b.interpolation) return "interpolation";
    if (a.parseError != b.parseError) return "parse error: " + a.parseError + " / " + b.parseError;
    return "";
}

}  // namespace sensortest
