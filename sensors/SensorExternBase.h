#pragma once
#include <cstdint>
#include <string>
#include <vector>

class QNSLinebyline;
class SensorDataBase;
class SyncDataBase;

// A track: one sensor's samples in ascending time, with the sync object that
// turns the reader's current point into a time in the sensor's time base.
// Owns its sync object, its sample array and every sample in it.
// Invariant: 0 <= sampleCount <= sampleCapacity; entries below sampleCount
// are non-null, the others null.
class SensorExternBase {
public:
    SensorExternBase();
    SensorExternBase(const SensorExternBase&) = delete;
    SensorExternBase& operator=(const SensorExternBase&) = delete;
    ~SensorExternBase();

    // Frees the samples held so far, then makes room for n samples with
    // sampleCount 0. An allocation failure propagates, the track left empty.
    void reserveSamples(std::int32_t n);
    // Deletes the samples and the array; counts become 0.
    void freeSamples();
    // Applies the sample nearest in time to the reader's current point.
    // Always true.
    bool evaluate(QNSLinebyline* reader, double& x, double& y, double& z);
    // Index of the sample nearest to `time` among first..last
    // (first <= last < sampleCount). Ties go to the later sample; a NaN time
    // gives `last`; with times out of order the scan stops at the first local
    // minimum after `first`.
    std::int32_t findNearest(double time, std::int32_t last, std::int32_t first) const;
    // Stores the sync settings, lets createSync make the sync object, and
    // sets syncOffset from it (0.0 without one).
    void setSync(const std::string& name, QNSLinebyline* reader, std::int32_t hours,
                 std::int32_t minutes, double seconds, bool pps);

    SyncDataBase* sync = nullptr;
    double lastTime = -1.0;
    std::int32_t currentIndex = -1;
    std::int32_t unit = 0;
    std::string id;
    std::string extraText1;
    std::string extraText2;
    std::string resolution;
    std::vector<std::string> extraTexts;
    bool use = true;
    SensorDataBase** samples = nullptr;
    std::int32_t sampleCapacity = 0;
    std::int32_t sampleCount = 0;
    std::string syncName;
    std::int32_t syncHours = 0;
    std::int32_t syncMinutes = 0;
    double syncSeconds = 0.0;
    double syncOffset = 0.0;
    double currentTime = 0.0;
};

// Gives `track` a new SyncDataTime when `name` is exactly "time" (deleting
// the one it replaces); any other name leaves the track's sync as it is.
void createSync(SensorExternBase* track, const std::string& name, QNSLinebyline* reader,
                std::int32_t hours, std::int32_t minutes, double seconds, bool pps);
