#pragma once
#include <memory>
#include <utility>

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanSource.h"

// The stand-in's store behind every reader: the source its lines come from.
class QNSLinebyline::LineStore {
public:
    explicit LineStore(std::unique_ptr<qnworld::standin::ScanSource> lines)
        : source(std::move(lines)) {}

    std::unique_ptr<qnworld::standin::ScanSource> source;  // never null
};
