/*
 * Sets up a scan, its reader and a spying world in a temporary directory, and builds the XML that
 * the sensor tests feed to them. A test joins sample bodies into groups, then groups and sensor
 * elements into a document, and hands that to read, which writes it to disk and runs ReadSensors.
 * What the world passes to calculateValues is kept in seen, while log and combined give the
 * written log and the resulting track.
 */
#include "SensorFileFixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"

namespace sensortest {

// Copies the settings and sample values, so a test can check them after ReadSensors returns
// without holding on to the sensor. The base method is not called.
void SpyWorld::calculateValues(SensorExternBase* sensor) {
    SeenSensor s;
    s.id = sensor->id;
    s.resolution = sensor->resolution;
    s.unit = sensor->unit;
    s.syncName = sensor->syncName;
    s.hasSync = sensor->sync != nullptr;
    s.syncOffset = sensor->syncOffset;
    for (std::int32_t i = 0; i < sensor->sampleCount; ++i) {
        const SensorDataBase* sample = sensor->samples[i];
        s.times.push_back(sample->time);
        // Position samples fill values, ys and zs together, which keeps the three lists in step;
        // times gets an entry whatever the sample's type.
        if (const auto* a = dynamic_cast<const SensorAngleAbs*>(sample)) {
            s.values.push_back(a->angle);
        } else if (const auto* p = dynamic_cast<const SensorPosXYZ*>(sample)) {
            s.values.push_back(p->x);
            s.ys.push_back(p->y);
            s.zs.push_back(p->z);
        } else if (const auto* f = dynamic_cast<const SensorFlag*>(sample)) {
            s.values.push_back(f->flag);
        }
    }
    seen.push_back(s);
}

// The order matters: the names need the directory, the reader needs scanName and the world needs
// the reader. The world is also declared after the reader, so it is destroyed first.
SensorFileFixture::SensorFileFixture(qnstandin::ScanData scan) {
    scanName = wide((dir.path() / "scan.qns").string());
    sensorName = wide((dir.path() / "scan.user.qnpos").string());
    reader = openReader(std::move(scan), scanName);
    world = std::make_unique<SpyWorld>(reader.get(), true);
    world->openLog(scanName);
}

bool SensorFileFixture::read(const std::string& xml) {
    writeFile(dir.path() / "scan.user.qnpos", xml);
    return world->ReadSensors(sensorName, reader.get(), 0);
}

bool SensorFileFixture::readName(const QNWideString& name) {
    return world->ReadSensors(name, reader.get(), 0);
}

// The log is read back from disk, so text still buffered in the stream must be flushed first.
std::string SensorFileFixture::log() {
    world->logStream.flush();
    return readFile(dir.path() / "scan.log");
}

SensorExternBase* SensorFileFixture::combined() const {
    return world->tracks.empty() ? nullptr : world->tracks.back();
}

std::string sensorXml(const std::string& id, const std::string& unit, const std::string& useText,
                      const std::string& sync) {
    // The texts go in unescaped, so a caller can pass a character reference such as "&#32;".
    std::ostringstream out;
    out << "<sensor><sensor_id>" << id << "</sensor_id>"
        << "<sensor_resolution unit=\"" << unit << "\">0.1</sensor_resolution>"
        << "<sensor_use>" << useText << "</sensor_use>"
        << "<sensor_sync h=\"0\" m=\"0\" s=\"0\">" << sync << "</sensor_sync></sensor>";
    return out.str();
}

std::string groupXml(const std::string& id, const std::vector<std::string>& samples) {
    std::string out = "<data id=\"" + id + "\">";
    for (const std::string& s : samples) out += "<sample>" + s + "</sample>";
    return out + "</data>";
}

std::string fileXml(const std::string& sensors, const std::string& datas) {
    return "<?xml version=\"1.0\"?><qn><sensors>" + sensors + "</sensors><datas>" + datas +
           "</datas></qn>";
}

namespace {
// 17 significant digits bring a double back unchanged; the default 6 would turn 1234567.5 into
// 1.23457e+06.
std::string number(double v) {
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
}
}  // namespace

std::string angleSample(double time, double angle) {
    return "<data_sync value=\"" + number(time) + "\"/><data_angle value=\"" + number(angle) +
           "\"/>";
}

std::string positionSample(double time, double x, double y, double z) {
    return "<data_sync value=\"" + number(time) + "\"/><data_x value=\"" + number(x) +
           "\"/><data_y value=\"" + number(y) + "\"/><data_z value=\"" + number(z) + "\"/>";
}

std::string flagSample(double time, int flag) {
    return "<data_sync value=\"" + number(time) + "\"/><data_flag value=\"" + std::to_string(flag) +
           "\"/>";
}

}  // namespace sensortest
