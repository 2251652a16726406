/*
 * Reads a file's description through the LAS or PLY reader that its first bytes call for, whatever
 * its extension.
 */
#include "cloud/CloudFileInfo.h"

namespace qnworld::cloud {

bool readCloudFileInfo(const std::string& path, CloudFileInfo& info, std::string& error) {
    switch (cloudKindOfFile(path)) {
        case CloudKind::eLas:
            return readLasFileInfo(path, info, error);
        case CloudKind::ePly:
            return readPlyFileInfo(path, info, error);
        case CloudKind::eNone:
            break;
    }
    error = path + ": neither a LAS nor a PLY file";
    return false;
}

std::string CloudFileInfo::crsName() const {
    const std::size_t open = crsWkt.find('[');
    if (open == std::string::npos || open + 1 >= crsWkt.size() || crsWkt[open + 1] != '"')
        return {};
    // In GEOGCS["WGS 84", the bracket is at 6 and the closing quote at 14, so 14 - 6 - 2 = 6
    // characters are taken from 8.
    const std::size_t close = crsWkt.find('"', open + 2);
    if (close == std::string::npos) return {};
    return crsWkt.substr(open + 2, close - open - 2);
}

}  // namespace qnworld::cloud
