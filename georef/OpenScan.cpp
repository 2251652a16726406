#include "georef/OpenScan.h"

#include "cloud/CloudKind.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace qnworld::georef {

std::unique_ptr<QNSLinebyline> openScanFile(const std::string& path, std::string& error) {
    std::unique_ptr<QNSLinebyline> reader = qnstandin::openScan(path, error);
    if (reader) return reader;
    // Looked at only after a failure, so a good scan is opened once.
    if (const char* kind = cloud::cloudKindName(cloud::cloudKindOfFile(path)))
        error = path + ": not a .qns scan (this is a " + kind + " file)";
    return nullptr;
}

}  // namespace qnworld::georef
