/*
 * Reads a line's time stamp from its raw record as a signed value.
 */
#include "qnworld/qns/QNLineAccess.h"

#include "qnworld/qnstandin/ScanData.h"

QNLineAccess::~QNLineAccess() = default;

std::int32_t QNLineAccess::lineValue() const {
    return static_cast<std::int32_t>(
        qnworld::standin::getU32(lineRecord, recordSize, qnworld::record::kTimeStamp));
}
