#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "qnworld/Export.h"
#include "qnworld/qns/QNBase.h"
#include "qnworld/qns/QNTRMatrix.h"
#include "qnworld/qns/QNWide.h"
#include "qnworld/qns/QNrgb.h"

class QNSLinebyline;
class SensorExternBase;
class TiXmlElement;

// The dynamic-world plug-in object. DynamicInstall attaches one to a reader
// of a profiler scan taken from a moving platform; the reader owns it and
// calls its hooks, which turn every point's scanner coordinates into world
// coordinates (model, encoder distance, registration, way mode, then the
// sensor tracks) and recolour flagged points.
//
// All members are public state shared with the host. The host may set
// `recordSample` and `wayMatrix`; everything else is written by the plug-in.
// One thread at a time. What the georeferencing did is easier to ask through
// plugin/Georeferencing.h than through these members.
//
// Fixed by the host interface, not to be renamed or reordered: the class
// name and its base, every operation's name and signature, the order of the
// virtual operations (destructor, className, isKindOf, calculateValues),
// and the names, types and declaration order of the data members.
//
// Line-record fields (recordValue10/11/56/64, encoderCount) are decoded by the
// line hook. Reads never leave the record the reader holds, which is
// reader->scanInfo.lineRecordSize bytes long: a field that does not lie wholly
// inside it reads as 0, whatever the `lineRecordSize` member says. So the byte
// at offset 11 needs a record of 12 bytes, the encoder count at 48 one of 52
// (else encoderCount and encoderDistance are 0), the values at 56 and 64 ones
// of 64 and 72 bytes.
class QNWORLD_API DynamicWorld : public QNBase {
public:
    DynamicWorld(QNSLinebyline* reader, bool logEnabled);
    DynamicWorld(const DynamicWorld&) = delete;
    DynamicWorld& operator=(const DynamicWorld&) = delete;
    // Deletes the tracks and closes the log; does not touch the reader.
    ~DynamicWorld() override;

    const char* className() const override;
    // True for "DynamicWorld" and for QNBase's class name, compared exactly.
    bool isKindOf(const char* name) const override;
    // Called by ReadSensors once per used sensor, after its samples are read
    // and before they are merged; does nothing here. The sensor carries its
    // settings and samples, and the syncOffset its clock gives, but no sync
    // object: only the combined track gets a time base. It is destroyed
    // after the call.
    virtual void calculateValues(SensorExternBase* sensor);

    static const char* getClassName();

    // The sensor position file's name once it has loaded, else empty.
    const QNWideChar* FileName() const;
    // Reads header items 1, 23000, 23001, 23100, 23101 and the scan
    // description; only sets flags, never clears them. False without header.
    bool InitFromQNSHeader();
    // Scan name with everything from the last '.' of its last path component
    // replaced by ".user.qnpos".
    QNWideString createSensorFileName(QNWideString scanName);

    // Reads the sensor position file into one combined track appended to
    // `tracks`. True when read or when the name is empty. Moves the reader
    // when the track gets a time base (see SyncDataTime); the last argument
    // is not used.
    bool ReadSensors(const QNWideString& fileName, QNSLinebyline* reader, std::int32_t unused);

    // Applies every track's nearest sample to the point, in list order.
    void sensorData(QNSLinebyline* reader, double& x, double& y, double& z);
    // Lets every track recolour the point.
    void sensorRGB(QNSLinebyline* reader, QNrgb& rgb);

    // Opens the log beside the scan when logging is on; true when open. A log
    // name without an exact narrow path (one holding a NUL or an unpaired
    // surrogate) opens nothing, as a file that cannot be created.
    bool openLog(const QNWideString& scanName);
    bool openLog(const QNWideChar* scanName);
    // Writes one printf-formatted entry followed by "\r\n" when the log is
    // open; a message is cut at 65535 bytes.
    void printfLog(const char* format, ...) __attribute__((format(printf, 2, 3)));

    QNWideString sensorFileName;
    QNSLinebyline* reader;
    const std::uint8_t* lineRecord = nullptr;
    std::int32_t lineIndex = 0;
    std::int32_t headerItem1 = 0;
    std::int32_t lineRecordSize = 0;
    std::int32_t infoWord = 0;
    bool sensorsRead = false;
    bool extraFlag1 = false;
    float sampleX = -1000.0f;
    float sampleY = -1000.0f;
    float sampleZ = -1000.0f;
    float sampleAngle = -1000.0f;
    bool recordSample = false;
    std::int32_t sampleIndex = -1;
    double sampleMatrix[16] = {};
    double trackSyncOffset = 0.0;
    double scanTime = -1000.0;
    double sampleTime = -1000.0;
    QNTRMatrix wayMatrix;
    std::vector<SensorExternBase*> tracks;
    bool sensorFilePresent = false;
    std::string extraText;
    bool ppsSync = false;
    std::int32_t recordValue11 = 0;
    double headerItem23001 = 1.0;
    bool useEncoderDistance = false;
    double encoderDivisor = 1.0;
    double encoderFactor = 1.0;
    std::int32_t encoderCount = 0;
    double encoderDistance = 0.0;
    bool extraFlag2 = false;
    double recordValue10 = 0.0;
    double recordValue10High = 0.0;
    bool headerItem23000 = false;
    std::uint64_t recordValue56 = 0;
    std::uint64_t recordValue64 = 0;
    bool logEnabled;
    std::ofstream logStream;

protected:
    // Appends one sample per child element of `group` to `sensor`, of the
    // class that `id` names ("PosXYZ", "Flag", "AngleZ", "AngleX",
    // "AngleY"), each read by its
    // readXml; any other id is logged ("Unnown Sensor %s"). ReadSensors
    // itself reads through the sensor core and does not call it.
    void getSensorData(TiXmlElement* group, const std::string& id, SensorExternBase* sensor);
    // Scan name with everything from the last '.' of its last path component
    // replaced by ".log".
    QNWideString createLogName(QNWideString scanName);

private:
    static const char* const cname;
};

// Attaches a DynamicWorld to `reader` when the scan qualifies (scanner type
// 16; or 114-116, 214-216 with header item 18 equal to 2 or no header), or
// returns the one already attached. Null when the scan does not qualify.
// The reader owns the result.
QNWORLD_API DynamicWorld* DynamicInstall(QNSLinebyline* reader, bool logEnabled);
