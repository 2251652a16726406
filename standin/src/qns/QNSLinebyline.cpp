/*
 * Walks over a scan line by line and shows the current line and the one after it through two
 * access objects. The constructor copies the source's properties into the reader; a move then goes
 * through SkipTo to load, which asks the source for both views and refills the accesses, and the
 * line hook runs last. The reader owns its model, header, accesses and attached objects. The
 * accesses only point at the source's data, so what they show changes with the next successful
 * move.
 */
#include "qnworld/qns/QNSLinebyline.h"

#include <algorithm>
#include <cmath>

#include "qns/LineStore.h"
#include "qnworld/qns/QNModelProfiler.h"
#include "qnworld/qnstandin/ScanSource.h"

namespace {

// Returns a new model that the reader's destructor deletes. Any name other than the encoder one
// gives the plain profiler.
QNModel* makeModel(const qnworld::standin::ScanProperties& data) {
    const qnworld::standin::ProfilerParameters& p = data.model;
    // A scan without lines has no point to turn.
    const std::int32_t pixels = data.description.lineCount > 0 ? data.description.pixelsPerLine : 0;
    if (data.modelName == qnworld::standin::kProfilerEncModelName) {
        return new QNModel7311ProfilerEnc(p.startAngle, p.angleStep, p.wayStep, pixels);
    }
    return new QNModelProfiler(p.startAngle, p.angleStep, p.wayStep, pixels);
}

// Points `access` at line `line`, as `view` shows it.
void fillAccess(QNLineAccess& access, const qnworld::standin::LineView& view, std::int32_t line,
                std::int32_t pixels) {
    access.lineRecord = view.record;
    // A null record gets size 0, so the pair never claims bytes that are not there.
    access.recordSize = view.record == nullptr ? 0 : view.recordSize;
    access.line = line;
    access.pixel = 0;
    access.pixels = pixels;
    access.range = view.range;
    access.intensity = view.intensity;
    access.colour = view.colour;
}

void clearAccess(QNLineAccess& access) {
    access.lineRecord = nullptr;
    access.recordSize = 0;
    access.line = -1;
    access.pixel = 0;
    access.pixels = 0;
    access.range = nullptr;
    access.intensity = nullptr;
    access.colour = nullptr;
}

std::uint8_t greyOf(float intensity) {
    // Written as a negated comparison so that NaN also gives 0. In between, 0.5 becomes 127.5 and
    // rounds to 128.
    if (!(intensity > 0.0f)) return 0;
    if (intensity >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(intensity * 255.0f));
}

}  // namespace

QNSLinebyline::QNSLinebyline(std::unique_ptr<LineStore> store) : store_(std::move(store)) {
    // The store must already hold a source, as it is read from here on.
    const qnworld::standin::ScanSource& source = *store_->source;
    const qnworld::standin::ScanProperties& data = source.properties();
    scanInfo.typeWord = data.description.typeWord;
    scanInfo.lineRecordSize = data.description.lineRecordSize;
    scanInfo.infoWord = data.description.infoWord;
    acquisitionMode = data.description.acquisitionMode;
    if (data.hasHeader) header = new QNSHeader(data.header);
    lineAccess = new QNLineAccess();
    nextLineAccess = new QNLineAccess();
    model = makeModel(data);
    registration.SetTRMatrix4x4(data.registration);
    wayMode_ = data.wayMode;
    pixels_ = data.description.pixelsPerLine;
    lines_ = data.description.lineCount;
    scanParts = source.parts();
}

QNSLinebyline::~QNSLinebyline() {
    // Taken off the list before deletion, so a destructor that looks at the
    // list never sees a dangling pointer.
    while (!attachedObjects.empty()) {
        // The last object added goes first, while the model, accesses and header still exist.
        QNBase* object = attachedObjects.back();
        attachedObjects.pop_back();
        delete object;
    }
    delete model;
    delete nextLineAccess;
    delete lineAccess;
    delete header;
}

std::int32_t QNSLinebyline::SkipTo(std::int32_t line, bool relative) {
    const std::int64_t target =
        relative ? static_cast<std::int64_t>(currentLine_) + line : static_cast<std::int64_t>(line);
    if (target < 0 || target >= Lines() || !load(static_cast<std::int32_t>(target))) return -1;
    // Runs after the load, so the hook sees the new line. The result is read afterwards, so a hook
    // that moves the reader also changes what is returned.
    if (lineHook.function != nullptr) lineHook.function(this, lineHook.context, currentLine_);
    return currentLine_;
}

std::int32_t QNSLinebyline::advanceLines(std::int32_t n) { return SkipTo(n, true); }

const QNWideChar* QNSLinebyline::CurrentFileNameW() const {
    return store_->source->fileName().c_str();
}

// Takes ownership: the destructor deletes the object, so it must come from new and the caller must
// not delete it.
bool QNSLinebyline::addObj(QNBase* object) {
    if (object == nullptr) return false;
    // Owned once: a second add must not lead to a second delete.
    if (std::find(attachedObjects.begin(), attachedObjects.end(), object) !=
        attachedObjects.end()) {
        return true;
    }
    attachedObjects.push_back(object);
    return true;
}

void QNSLinebyline::EnableWayMode(bool enabled) { wayMode_ = enabled; }

std::uint8_t QNSLinebyline::greyAt(std::int32_t pixel) const {
    // The caller keeps the pixel within the line; a scan without intensities gives 0.
    return lineAccess->intensity == nullptr ? 0 : greyOf(lineAccess->intensity[pixel]);
}

bool QNSLinebyline::load(std::int32_t line) {
    qnworld::standin::LineView current, next;
    // Nothing in the reader changes until the source has succeeded, so a failed move leaves line,
    // pixel and accesses as they were.
    if (!store_->source->load(line, current, next)) return false;
    currentLine_ = line;
    currentPixel_ = 0;
    fillAccess(*lineAccess, current, line, Pixel());
    if (line + 1 < Lines()) {
        fillAccess(*nextLineAccess, next, line + 1, Pixel());
    } else {
        // Past the last line: only the extrapolated record, no measurements.
        clearAccess(*nextLineAccess);
        nextLineAccess->line = line + 1;
        nextLineAccess->lineRecord = next.record;
        nextLineAccess->recordSize = next.record == nullptr ? 0 : next.recordSize;
    }
    return true;
}
