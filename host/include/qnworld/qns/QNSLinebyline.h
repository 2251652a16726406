#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "qnworld/qns/QNBase.h"
#include "qnworld/qns/QNLineAccess.h"
#include "qnworld/qns/QNModel.h"
#include "qnworld/qns/QNSHeader.h"
#include "qnworld/qns/QNTRMatrix.h"
#include "qnworld/qns/QNWide.h"
#include "qnworld/qns/QNrgb.h"
#include "qnworld/qntools/FileName.h"

class QNSLinebyline;

// Scan description.
struct QNScanInfo {
    std::uint32_t typeWord = 0;  // scanner type in the low 24 bits
    std::int32_t lineRecordSize = 0;
    std::int32_t infoWord = 0;
    std::uint32_t scannerType() const { return typeWord & 0xFFFFFFu; }
};

// One file part of a scan: lines firstLine .. firstLine + lineCount - 1 of
// the reader's numbering come from the file `fileName`.
struct QNScanPart {
    qnsdll::FileName fileName;
    std::int32_t firstLine = 0;
    std::int32_t lineCount = 0;
};

// Parts `first` up to, not including, `end`; parts[i] is part i.
struct QNScanParts {
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::vector<QNScanPart> parts;
};

// Hook functions and their slots. A slot with a null function is unset.
//   line hook:       called each time the reader moves onto a line (SkipTo,
//                    advanceLines; also onto the line it already stands on)
//   coordinate hook: called by GetXYZ in place of the built-in computation;
//                    `pixel` is the point index and `range` the point's raw
//                    range in metres (0 without range); its result is
//                    GetXYZ's result
//   colour hook:     called by GetRGB after the measured colour is filled in
using QNLineHookFn = void (*)(QNSLinebyline* reader, void* context, std::int32_t line);
using QNCoordinateHookFn = bool (*)(QNSLinebyline* reader, QNLineAccess* access, void* context,
                                    std::int32_t pixel, double range, double* x, double* y,
                                    double* z);
using QNColourHookFn = bool (*)(QNSLinebyline* reader, void* context, QNrgb* rgb);

template <class Fn>
struct QNHookSlot {
    void* context = nullptr;
    Fn function = nullptr;
};

// Line-by-line reader of one scan.
//
// Position: a new reader stands on no line (CurrentLine() == -1, the line
// accesses hold no record). SkipTo and advanceLines move it; a target outside
// 0 .. Lines() - 1 gives -1 and leaves the reader where it was.
// `nextLineAccess` holds the line after the current one; on the last line it
// holds an extrapolated record: a copy of the last record whose time stamp
// (offset 28) is advanced by the step between the last two lines (by 0 for a
// one-line scan), so the last line lasts as long as the one before it.
//
// Readers are made by the host's implementation, which alone knows where the
// lines are stored; a host's own reader class derives from the class the
// implementation gives for that.
class QNSLinebyline {
public:
    QNSLinebyline(const QNSLinebyline&) = delete;
    QNSLinebyline& operator=(const QNSLinebyline&) = delete;
    // Deletes the attached objects (last added first), then the rest.
    virtual ~QNSLinebyline();

    std::int32_t CurrentLine() const;
    std::int32_t CurrentPixel() const;
    std::int32_t Pixel() const;  // points per line
    std::int32_t Lines() const;

    // Moves to `line` (relative to the current line when `relative`); calls
    // the line hook. Returns the new line, or -1 (reader unchanged).
    std::int32_t SkipTo(std::int32_t line, bool relative);
    // Moves n lines on; calls the line hook. Returns the new line, or -1
    // when there is no such line (reader unchanged).
    virtual std::int32_t advanceLines(std::int32_t n);
    // Makes point `pixel` of the current line (echo `echo`; only 0 exists)
    // the current point. False when there is no such point.
    bool Set(std::int32_t pixel, std::int32_t echo);

    const QNWideChar* CurrentFileNameW() const;
    // Takes ownership of `object`; false (and the object deleted) for null.
    bool addObj(QNBase* object);
    bool IsWayModeEnabled() const;
    void EnableWayMode(bool enabled);

    // Coordinates of point `pixel` of the current line (made current): the
    // coordinate hook when set, else the model's point transformed by
    // `registration`. False without a current line or such a point, or when
    // the hook says so.
    bool GetXYZ(std::int32_t pixel, double& x, double& y, double& z);
    // Colour of point `pixel`: the measured colour, or grey from intensity,
    // then the colour hook. False without a current line or such a point.
    bool GetRGB(std::int32_t pixel, QNrgb& rgb);

    QNScanInfo scanInfo;
    QNSHeader* header = nullptr;             // owned; null when the scan has none
    QNLineAccess* lineAccess = nullptr;      // owned; never null
    QNLineAccess* nextLineAccess = nullptr;  // owned; never null
    QNModel* model = nullptr;                // owned; never null
    QNTRMatrix registration;
    std::int32_t acquisitionMode = 0;
    std::vector<QNBase*> attachedObjects;  // owned
    QNHookSlot<QNLineHookFn> lineHook;
    QNHookSlot<QNCoordinateHookFn> coordinateHook;
    QNHookSlot<QNColourHookFn> colourHook;
    QNScanParts scanParts;

protected:
    // Where the lines come from: defined by the host's implementation and
    // opaque here.
    class LineStore;
    // Shows the scan `store` holds (never null); scanParts are its parts.
    explicit QNSLinebyline(std::unique_ptr<LineStore> store);

private:
    bool load(std::int32_t line);
    std::uint8_t greyAt(std::int32_t pixel) const;
    std::unique_ptr<LineStore> store_;
    std::int32_t currentLine_ = -1;
    std::int32_t currentPixel_ = 0;
    bool wayMode_ = false;
    // The source's sizes, fixed for its life; kept here so that the per-point
    // checks need no call into the source.
    std::int32_t pixels_ = 0;
    std::int32_t lines_ = 0;
};

// The per-point operations are defined here so that callers compile them
// into their own loops: a scan is walked point by point, and a call into the
// library per point would cost more than the point's arithmetic.

inline std::int32_t QNSLinebyline::CurrentLine() const { return currentLine_; }
inline std::int32_t QNSLinebyline::CurrentPixel() const { return currentPixel_; }
inline std::int32_t QNSLinebyline::Pixel() const { return pixels_; }
inline std::int32_t QNSLinebyline::Lines() const { return lines_; }
inline bool QNSLinebyline::IsWayModeEnabled() const { return wayMode_; }

inline bool QNSLinebyline::Set(std::int32_t pixel, std::int32_t echo) {
    if (currentLine_ < 0 || echo != 0 || pixel < 0 || pixel >= pixels_) return false;
    currentPixel_ = pixel;
    lineAccess->pixel = pixel;
    return true;
}

inline bool QNSLinebyline::GetXYZ(std::int32_t pixel, double& x, double& y, double& z) {
    if (!Set(pixel, 0)) return false;
    if (coordinateHook.function != nullptr) {
        const double range = lineAccess->range == nullptr ? 0.0 : lineAccess->range[pixel];
        return coordinateHook.function(this, lineAccess, coordinateHook.context, pixel, range, &x,
                                       &y, &z);
    }
    model->pointXYZ(lineAccess, x, y, z);
    registration.World(x, y, z);
    return true;
}

inline bool QNSLinebyline::GetRGB(std::int32_t pixel, QNrgb& rgb) {
    // The point is made current so that a colour hook, which gets no point
    // index, evaluates the point asked for.
    if (!Set(pixel, 0)) return false;
    if (lineAccess->colour != nullptr) {
        rgb = lineAccess->colour[pixel];
    } else {
        const std::uint8_t grey = greyAt(pixel);
        rgb = QNrgb{grey, grey, grey};
    }
    if (colourHook.function != nullptr) {
        return colourHook.function(this, colourHook.context, &rgb);
    }
    return true;
}
