/*
 * Maps an output path's extension to a cloud format through a small table, and a format back to
 * its extension.
 */
#include "cloud/CloudFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace qnworld::cloud {

bool cloudFormatFromPath(const std::string& path, CloudFormat& format) {
    // Only the last suffix counts: "a.las.csv" gives ".csv", and a file named just ".las" has no
    // extension, so it matches nothing.
    std::string extension = std::filesystem::path(path).extension().string();
    // Taking unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
    // which is undefined.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const struct {
        const char* extension;
        CloudFormat format;
    } kFormats[] = {{".ply", CloudFormat::ePly},
                    {".csv", CloudFormat::eCsv},
                    {".xyz", CloudFormat::eXyz},
                    {".las", CloudFormat::eLas}};
    for (const auto& entry : kFormats) {
        if (extension == entry.extension) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

const char* cloudFormatExtension(CloudFormat format) {
    switch (format) {
        case CloudFormat::ePly:
            return ".ply";
        case CloudFormat::eCsv:
            return ".csv";
        case CloudFormat::eXyz:
            return ".xyz";
        case CloudFormat::eLas:
            return ".las";
    }
    return "";
}

}  // namespace qnworld::cloud
