/*
 * Keeps a world's own state between set-up and the per-line hooks. InitFromQNSHeader copies header
 * and scan values into members that the hooks later read. DynamicInstall.cpp opens the log, calls
 * it, and then reads the sensor file and sets the hooks; the destructor frees the tracks and
 * closes the log.
 */
#include "qnworld/plugin/DynamicWorld.h"

#include <cstring>

#include "qnworld/plugin/FilesBesideScan.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/ScanFields.h"
#include "sensors/SensorExternBase.h"

const char* const DynamicWorld::cname = "DynamicWorld";

DynamicWorld::DynamicWorld(QNSLinebyline* scanReader, bool withLog)
    : reader(scanReader), logEnabled(withLog) {}

DynamicWorld::~DynamicWorld() {
    // The world owns its tracks, so a track put into this list must come from new and must not be
    // deleted elsewhere.
    for (SensorExternBase* track : tracks) delete track;
    tracks.clear();
    if (logEnabled && logStream.is_open()) logStream.close();
}

const char* DynamicWorld::className() const { return cname; }

const char* DynamicWorld::getClassName() { return cname; }

bool DynamicWorld::isKindOf(const char* name) const {
    if (name == nullptr) return false;
    return std::strcmp(name, cname) == 0 || std::strcmp(name, QNBase::cname) == 0;
}

void DynamicWorld::calculateValues(SensorExternBase*) {}

const QNWideChar* DynamicWorld::FileName() const { return sensorFileName.c_str(); }

bool DynamicWorld::InitFromQNSHeader() {
    const QNSHeader* header = reader->header;
    // Without a header the members keep the values they had.
    if (header == nullptr) return false;
    headerItem1 = header->GetLong(qnworld::headeritem::kInclinationCount, 0);
    lineRecordSize = reader->scanInfo.lineRecordSize;
    infoWord = reader->scanInfo.infoWord;
    if (header->GetLong(qnworld::headeritem::kEncoderEnabled, 0) != 0) headerItem23000 = true;
    headerItem23001 = static_cast<double>(header->GetLong(qnworld::headeritem::kPpsSync, 0));
    if (headerItem23001 != 0.0) ppsSync = true;
    encoderDivisor = static_cast<double>(header->GetLong(qnworld::headeritem::kEncoderDivisor, 0));
    encoderFactor = header->GetDouble(qnworld::headeritem::kEncoderFactor, 0.0);
    // The line hook divides by encoderDivisor, so zero must not get through. With divisor 1000 and
    // factor 0.5, a count of 2000 gives the distance 1.0.
    if (encoderDivisor != 0.0 && encoderFactor != 0.0 && !sensorFilePresent) {
        useEncoderDistance = true;
    }
    return true;
}

QNWideString DynamicWorld::createSensorFileName(QNWideString scanName) {
    return qnworld::sensorFileName(std::move(scanName));
}
