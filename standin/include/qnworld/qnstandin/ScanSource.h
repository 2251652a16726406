#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/QNWide.h"
#include "qnworld/qns/QNrgb.h"
#include "qnworld/qnstandin/ScanData.h"

namespace qnworld::standin {

// One line as a reader shows it: its record and its measurements, each null
// when the scan has none.
struct LineView {
    const std::uint8_t* record = nullptr;
    std::int32_t recordSize = 0;
    const float* range = nullptr;
    const float* intensity = nullptr;
    const QNrgb* colour = nullptr;
};

// The storage behind a stand-in reader: the scan's properties and its lines
// on request. Sources are made consistent (makeSource checks what
// makeReader checks), so the reader trusts their sizes: every line
// 0 .. lineCount - 1 has a record of lineRecordSize bytes and, per present
// measurement, pixelsPerLine values.
//
// A host that derives its own reader class from SourceReader hands it one
// of these.
class ScanSource {
public:
    virtual ~ScanSource() = default;

    virtual const ScanProperties& properties() const = 0;
    // What the reader's CurrentFileNameW returns and the base of its parts'
    // file names.
    virtual const QNWideString& fileName() const = 0;
    // Shows line `line` (0 <= line < lineCount) in `current` and the line
    // after it in `next`; after the last line `next` holds only the
    // extrapolated record (the last record with its time stamp advanced by
    // the step between the last two lines, by 0 for one line). The views
    // stay valid until the next call. False when the line cannot be had;
    // the views are then untouched.
    virtual bool load(std::int32_t line, LineView& current, LineView& next) = 0;

    // The reader's scanParts: the source's own file as one part, or the
    // listed part files beside it.
    QNScanParts parts() const;
};

// A source over an in-memory scan. Null with `error` set when the data is
// inconsistent (sizes, model name).
std::unique_ptr<ScanSource> makeSource(ScanData scan, const QNWideString& fileName,
                                       std::string& error);

}  // namespace qnworld::standin
