#include <cstring>

#include "plugin/ParsedFile.h"
#include "plugin/TrackEvaluation.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/ScanFields.h"

namespace {

namespace record = qnworld::record;

// The record sizes from which the optional fields count.
constexpr std::int32_t kSizeWithValue10 = 44;
constexpr std::int32_t kSizeWithValues56And64 = record::kFullSize;

// A line record together with the number of bytes it really has. Every read
// is checked against that size, never against what a header or a member
// claims; a field that does not lie wholly inside the record reads as 0.
struct Record {
    const std::uint8_t* bytes;
    std::int32_t size;

    bool holds(int offset, int width) const {
        return offset >= 0 && size >= 0 && offset + width <= size;
    }
    // The byte at `offset` read as a two's-complement int8, widened.
    std::int32_t int8At(int offset) const {
        if (!holds(offset, 1)) return 0;
        const std::int32_t byte = bytes[offset];
        return byte < 0x80 ? byte : byte - 0x100;
    }
    std::int32_t int32At(int offset) const {
        if (!holds(offset, 4)) return 0;
        const std::uint32_t value =
            std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
            std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
        return static_cast<std::int32_t>(value);
    }
    std::uint64_t bits64At(int offset) const {
        std::uint64_t value = 0;
        if (holds(offset, 8)) std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
};

bool qualifies(const QNSLinebyline& reader) {
    switch (reader.scanInfo.scannerType()) {
        case 16:
            return true;
        case 114:
        case 115:
        case 116:
        case 214:
        case 215:
        case 216:
            return reader.header == nullptr ||
                   reader.header->GetLong(qnworld::headeritem::kScanKind, 0) == 2;
        default:
            return false;
    }
}

// The reader's scan name; empty when it gives none.
QNWideString scanName(const QNSLinebyline& reader) {
    const QNWideChar* name = reader.CurrentFileNameW();
    return name == nullptr ? QNWideString() : QNWideString(name);
}

DynamicWorld* attachedWorld(const QNSLinebyline& reader) {
    for (QNBase* object : reader.attachedObjects) {
        if (object != nullptr &&
            std::strcmp(object->className(), DynamicWorld::getClassName()) == 0) {
            return static_cast<DynamicWorld*>(object);
        }
    }
    return nullptr;
}

// Decodes the line's record once, so that the per-point hook only reads
// members.
void DynamicLineHook(QNSLinebyline* reader, void* context, std::int32_t line) {
    auto* world = static_cast<DynamicWorld*>(context);
    world->lineIndex = line;
    world->lineRecord = reader->lineAccess->lineRecord;
    if (world->lineRecord == nullptr) return;
    const Record record{world->lineRecord, reader->scanInfo.lineRecordSize};

    if (world->lineRecordSize < kSizeWithValue10) {
        world->recordValue10 = 0.0;
        world->recordValue10High = 0.0;
    } else {
        const std::int32_t widened = record.int8At(record::kValue10);
        const auto high = static_cast<std::int16_t>(static_cast<std::uint32_t>(widened) >> 16);
        world->recordValue10 = widened / 10000.0;
        world->recordValue10High = high / 10000.0;
    }
    world->recordValue11 = record.int8At(record::kValue11);
    if (world->useEncoderDistance) {
        world->encoderCount = record.int32At(record::kEncoderCount);
        world->encoderDistance =
            static_cast<double>(world->encoderCount) / world->encoderDivisor * world->encoderFactor;
    }
    if (world->lineRecordSize < kSizeWithValues56And64) {
        world->recordValue56 = 0;
        world->recordValue64 = 0;
    } else {
        world->recordValue56 = record.bits64At(record::kValue56);
        world->recordValue64 = record.bits64At(record::kValue64);
    }
}

// Model, encoder distance, registration, way transform, then the tracks.
// The point is worked on in locals, which the steps cannot alias, and
// written back once.
bool DynamicCoordinateHook(QNSLinebyline* reader, QNLineAccess* access, void* context, std::int32_t,
                           double, double* x, double* y, double* z) {
    auto* world = static_cast<DynamicWorld*>(context);
    // Started from the caller's values, as a model may leave some unwritten.
    double px = *x, py = *y, pz = *z;
    reader->model->pointXYZ(access, px, py, pz);
    if (world->useEncoderDistance) px = world->encoderDistance;
    reader->registration.World(px, py, pz);
    if (reader->IsWayModeEnabled()) {
        px += reader->model->Way(access);
        world->wayMatrix.World(px, py, pz);
    }
    // Without tracks (no sensor file read) sensorData changes nothing.
    if (!world->tracks.empty()) qnworld::trackevaluation::applyTracks(*world, reader, px, py, pz);
    *x = px;
    *y = py;
    *z = pz;
    return world->lineRecord != nullptr;
}

// The tracks' colouring stays a call: compiled in, its register saves would
// cost every point of a scan without tracks.
bool DynamicColourHook(QNSLinebyline* reader, void* context, QNrgb* rgb) {
    auto* world = static_cast<DynamicWorld*>(context);
    if (!world->tracks.empty()) world->sensorRGB(reader, *rgb);
    return true;
}

// A new world on `reader`, its log open and its header items read, given
// its sensor position file by `readSensorFile(world, scanName)`, then
// hooked in.
template <class ReadSensorFile>
DynamicWorld* attachWorld(QNSLinebyline* reader, bool logEnabled, ReadSensorFile readSensorFile) {
    const QNWideString name = scanName(*reader);
    auto* world = new DynamicWorld(reader, logEnabled);
    world->openLog(name);
    reader->addObj(world);
    world->InitFromQNSHeader();
    readSensorFile(*world, name);

    reader->lineHook = {world, &DynamicLineHook};
    reader->coordinateHook = {world, &DynamicCoordinateHook};
    reader->colourHook = {world, &DynamicColourHook};
    return world;
}

}  // namespace

DynamicWorld* DynamicInstall(QNSLinebyline* reader, bool logEnabled) {
    if (!qualifies(*reader)) return nullptr;
    if (DynamicWorld* installed = attachedWorld(*reader)) return installed;
    return attachWorld(reader, logEnabled, [reader](DynamicWorld& world, const QNWideString& name) {
        world.ReadSensors(world.createSensorFileName(name), reader, 0);
    });
}

DynamicWorld* qnworld::installDynamicWorld(QNSLinebyline* reader, bool logEnabled,
                                           std::shared_ptr<const ParsedSensorFile> parsed) {
    if (parsed == nullptr || !qualifies(*reader) || attachedWorld(*reader) != nullptr) {
        return nullptr;
    }
    return attachWorld(reader, logEnabled, [&](DynamicWorld& world, const QNWideString&) {
        bindParsed(world, *parsed, reader);
    });
}
