#pragma once
#include <memory>
#include <string>
#include <vector>

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace qnworld::georef {

// The stand-in reader's openScan for a command's SCAN argument. A point
// cloud given where a scan belongs is named for what it is ("PATH: not a
// .qns scan (this is a LAS file)") instead of being reported as a bad magic
// number; every other failure keeps the reader's message.
std::unique_ptr<QNSLinebyline> openScanFile(const std::string& path, std::string& error);

// The same for a run that reads the scan's files with more than one reader,
// or checks at the end that they did not change (qnworld::standin::openScanFiles).
std::shared_ptr<const qnworld::standin::OpenedScan> openScanFiles(const std::string& path,
                                                                  std::string& error);

// The files a run reads for the scan at `path`: the scan itself and, for a
// multi-part scan, each part file it lists (the reader's scanParts). Only
// the scan when it cannot be opened: the run that reads it reports why.
std::vector<std::string> scanFiles(const std::string& path);

}  // namespace qnworld::georef
