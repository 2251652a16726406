#include "cli/CloudWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/AtomicFile.h"

namespace qnworld::app {

bool cloudFormatFromPath(const std::string& path, CloudFormat& format) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const struct {
        const char* extension;
        CloudFormat format;
    } kFormats[] = {{".ply", CloudFormat::Ply},
                    {".csv", CloudFormat::Csv},
                    {".xyz", CloudFormat::Xyz},
                    {".las", CloudFormat::Las}};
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
        case CloudFormat::Ply:
            return ".ply";
        case CloudFormat::Csv:
            return ".csv";
        case CloudFormat::Xyz:
            return ".xyz";
        case CloudFormat::Las:
            return ".las";
    }
    return "";
}

bool writeCloud(const std::string& path, const std::vector<WorldPoint>& points,
                std::string& error) {
    CloudFormat format;
    if (!cloudFormatFromPath(path, format)) {
        error = "unknown output format of " + path + " (expected .ply, .las, .csv or .xyz)";
        return false;
    }
    return writeFileAtomically(
        path,
        [&](std::ostream& stream, std::string& writeError) {
            bool ok = false;
            switch (format) {
                case CloudFormat::Ply:
                    ok = writePly(stream, points, writeError);
                    break;
                case CloudFormat::Las:
                    ok = writeLas(stream, points, writeError);
                    break;
                case CloudFormat::Csv:
                case CloudFormat::Xyz:
                    ok = writeText(stream, points, format, writeError);
                    break;
            }
            if (!ok && !writeError.empty()) writeError = path + ": " + writeError;
            return ok;
        },
        error);
}

}  // namespace qnworld::app
