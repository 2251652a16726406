#include "georef/OpenScan.h"

#include "cloud/CloudKind.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace qnworld::georef {

namespace {

// Looked at only after a failure, so a good scan is opened once.
void nameWhatItIs(const std::string& path, std::string& error) {
    // A null name leaves the reader's own message in `error`.
    if (const char* kind = cloud::cloudKindName(cloud::cloudKindOfFile(path)))
        error = path + ": not a .qns scan (this is a " + kind + " file)";
}

}  // namespace

std::unique_ptr<QNSLinebyline> openScanFile(const std::string& path, std::string& error) {
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(path, error);
    if (!reader) nameWhatItIs(path, error);
    return reader;
}

std::shared_ptr<const qnworld::standin::OpenedScan> openScanFiles(const std::string& path,
                                                                  std::string& error) {
    std::shared_ptr<const qnworld::standin::OpenedScan> files =
        qnworld::standin::openScanFiles(path, error);
    if (!files) nameWhatItIs(path, error);
    return files;
}

std::vector<std::string> scanFiles(const std::string& path) {
    std::vector<std::string> files{path};
    std::string ignored;
    // Opened only for its part list; the reader is destroyed on return.
    const std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(path, ignored);
    if (!reader) return files;
    for (const QNScanPart& part : reader->scanParts.parts) {
        const std::string name = part.fileName.c_str();
        // `path` is already first in the list. The test compares text, so the same file spelled
        // differently is listed again.
        if (name != path) files.push_back(name);
    }
    return files;
}

}  // namespace qnworld::georef
