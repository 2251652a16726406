#pragma once
#include <memory>

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanSource.h"

namespace qnworld::standin {

// The stand-in's reader: a QNSLinebyline that shows a ScanSource's lines.
// makeReader and openScan return one; a host's own reader class derives from
// it and hands it the source.
class SourceReader : public QNSLinebyline {
public:
    // Shows `source`'s scan; scanParts are its parts. A null source is an
    // empty scan.
    explicit SourceReader(std::unique_ptr<ScanSource> source);
};

}  // namespace qnworld::standin
