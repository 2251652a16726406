/*
 * Settles which sensor file a run uses, the one named in the options or else the one derived from
 * the scan's name, and parses it.
 */
#include "georef/RunSensorFile.h"

#include <new>

#include "qnworld/plugin/FilesBesideScan.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qntools/QNConvert.h"

namespace qnworld::georef {

RunSensorFile parseRunSensorFile(const QNSLinebyline& reader, const StrictOptions& options) {
    RunSensorFile file;
    QNWideString wide;
    if (options.sensorFile.empty()) {
        const QNWideChar* scan = reader.CurrentFileNameW();
        wide = sensorFileName(scan == nullptr ? QNWideString() : QNWideString(scan));
        file.path = qnsdll::QNConvert::UTF16_to_UTF8(wide);
    } else {
        file.named = true;
        file.path = options.sensorFile;
        file.nameConverted = qnsdll::QNConvert::UTF8_to_UTF16(options.sensorFile, wide);
        // A name that does not convert is parsed as an empty one; nameConverted tells the caller.
        if (!file.nameConverted) wide.clear();
    }
    file.parsed = parseSensorFile(wide, file.report);
    // A null parse becomes an exception, so a returned `parsed` is never null.
    if (file.parsed == nullptr) throw std::bad_alloc();
    return file;
}

}  // namespace qnworld::georef
