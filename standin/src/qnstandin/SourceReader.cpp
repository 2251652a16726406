/*
 * Builds a line-by-line reader on a scan source, moving ownership of the source into a LineStore;
 * a null source is first replaced by one made from an empty ScanData.
 */
#include "qnworld/qnstandin/SourceReader.h"

#include <string>
#include <utility>

#include "qns/LineStore.h"

namespace qnworld::standin {

namespace {

std::unique_ptr<ScanSource> orEmpty(std::unique_ptr<ScanSource> source) {
    if (source) return source;
    std::string ignored;
    return makeSource(ScanData{}, QNWideString(), ignored);
}

}  // namespace

SourceReader::SourceReader(std::unique_ptr<ScanSource> source)
    : QNSLinebyline(std::make_unique<LineStore>(orEmpty(std::move(source)))) {}

}  // namespace qnworld::standin
