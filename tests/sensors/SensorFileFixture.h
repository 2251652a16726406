#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SensorFileText.h"
#include "SensorScan.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "sensors/SensorExternBase.h"

namespace sensortest {

// What ReadSensors handed to calculateValues for one used sensor.
struct SeenSensor {
    std::string id;
    std::string resolution;
    std::int32_t unit = 0;
    std::string syncName;
    bool hasSync = false;  // it has a sync object
    double syncOffset = 0.0;
    std::vector<double> times;
    std::vector<double> values;  // angle, x, or flag per sample
    std::vector<double> ys;      // y per position sample
    std::vector<double> zs;      // z per position sample
};

// A DynamicWorld that notes every sensor given to calculateValues and lets
// tests call getSensorData.
class SpyWorld : public DynamicWorld {
public:
    using DynamicWorld::DynamicWorld;
    using DynamicWorld::getSensorData;
    void calculateValues(SensorExternBase* sensor) override;
    std::vector<SeenSensor> seen;
};

// A scan "scan.qns" in a temporary directory (not written), its reader and a
// SpyWorld with its log open at "scan.log"; `read` writes the sensor
// position file beside it and reads it.
class SensorFileFixture {
public:
    explicit SensorFileFixture(
        qnworld::standin::ScanData scan = timedScan({0, 1000, 2000, 3000}, 4).build());

    bool read(const std::string& xml);
    bool readName(const QNWideString& name);
    std::string log();
    // The last track, or null when there is none.
    SensorExternBase* combined() const;

    TempDir dir;
    QNWideString scanName;
    QNWideString sensorName;
    std::unique_ptr<QNSLinebyline> reader;
    std::unique_ptr<SpyWorld> world;
};

}  // namespace sensortest
