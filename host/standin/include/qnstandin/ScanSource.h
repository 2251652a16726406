#pragma once
#include <cstdint>
#include <vector>

#include "qns/QNWide.h"
#include "qnstandin/ScanData.h"

// The in-memory storage behind a stand-in reader. makeReader checks the data
// before it builds one, so the sizes here are consistent: lineRecords holds
// lineCount records of lineRecordSize bytes, and each measurement array is
// empty or holds lineCount * pixelsPerLine entries. A host that derives its
// own reader class from QNSLinebyline constructs it from one of these, with
// data that makeReader accepts.
class QNScanSource {
public:
    QNScanSource(qnstandin::ScanData data, QNWideString fileName);

    const qnstandin::ScanData& data() const { return data_; }
    const QNWideString& fileName() const { return fileName_; }
    // The record the reader shows after the last line: the last record with
    // its time stamp advanced by the step between the last two lines (0 for
    // one line). Empty for a scan without lines or records.
    const std::vector<std::uint8_t>& pastLastRecord() const { return pastLast_; }

private:
    qnstandin::ScanData data_;
    QNWideString fileName_;
    std::vector<std::uint8_t> pastLast_;
};
