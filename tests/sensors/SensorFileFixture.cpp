/*
 * Runs ReadSensors on a file in a temporary directory and records what it passes on. SpyWorld
 * copies each sensor given to calculateValues by value, so tests can look at it after the read has
 * returned. The constructor makes the names first, then the reader, then the world built on that
 * reader, and opens the log last.
 */
#include "SensorFileFixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"

namespace sensortest {

void SpyWorld::calculateValues(SensorExternBase* sensor) {
    SeenSensor s;
    s.id = sensor->id;
    s.resolution = sensor->resolution;
    s.unit = sensor->unit;
    s.syncName = sensor->syncName;
    s.hasSync = sensor->sync != nullptr;
    s.syncOffset = sensor->syncOffset;
    // Each sample adds a time, but a type other than these three adds no value, so `values` can be
    // shorter than `times`.
    for (std::int32_t i = 0; i < sensor->sampleCount; ++i) {
        const SensorDataBase* sample = sensor->samples[i];
        s.times.push_back(sample->time);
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

SensorFileFixture::SensorFileFixture(qnworld::standin::ScanData scan) {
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

std::string SensorFileFixture::log() {
    // Lines still buffered in the stream would be missing from the file without this flush.
    world->logStream.flush();
    return readFile(dir.path() / "scan.log");
}

SensorExternBase* SensorFileFixture::combined() const {
    return world->tracks.empty() ? nullptr : world->tracks.back();
}

}  // namespace sensortest
