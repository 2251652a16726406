/*
 * Turns a stream of world points into one cloud file whose format follows from the target's
 * extension. CloudFile checks the order of calls and the number of points, an encoder made in
 * open() produces the bytes, and the staged file keeps them away from the target name until
 * close(). writeCloud() runs the whole sequence for points already in memory.
 */
#include "cli/CloudWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "cli/CloudEncoder.h"

namespace qnworld::app {

bool cloudFormatFromPath(const std::string& path, CloudFormat& format) {
    std::string extension = std::filesystem::path(path).extension().string();
    // Lower-cased so that "scan.PLY" matches ".ply". The lambda takes unsigned char because
    // tolower is undefined for negative char values.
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

CloudFile::CloudFile(std::string path, CloudOptions options)
    : options_(std::move(options)), file_(std::move(path)) {}

// Defined here, where the encoder header is included, because the unique_ptr needs the complete
// CloudEncoder type to delete it.
CloudFile::~CloudFile() = default;

bool CloudFile::open(std::uint64_t maxPoints, std::string& error) {
    CloudFormat format;
    if (!cloudFormatFromPath(file_.target(), format)) {
        error =
            "unknown output format of " + file_.target() + " (expected .ply, .las, .csv or .xyz)";
        return false;
    }
    switch (format) {
        case CloudFormat::Ply:
            encoder_ = makePlyEncoder(options_);
            break;
        case CloudFormat::Las:
            encoder_ = makeLasEncoder(options_);
            break;
        case CloudFormat::Csv:
        case CloudFormat::Xyz:
            // Only the format is passed on, so a CRS or a time offset in the options has no effect
            // on text clouds.
            encoder_ = makeTextEncoder(format);
            break;
    }
    maxPoints_ = maxPoints;
    added_ = 0;
    return file_.open(error) && encoder_->begin(file_, maxPoints, error);
}

bool CloudFile::add(const WorldPoint* points, std::size_t count, std::string& error) {
    if (!encoder_) {
        error = file_.target() + ": cannot write: not open";
        return false;
    }
    // Compared with the room left, as added_ + count could overflow. added_ never exceeds
    // maxPoints_, so the subtraction cannot wrap: with 10 announced and 8 added, a block of 3 is
    // refused whole.
    if (count > maxPoints_ - added_) {
        error =
            file_.target() + ": more points than the " + std::to_string(maxPoints_) + " announced";
        return false;
    }
    added_ += count;
    return encoder_->add(file_, points, count, error);
}

bool CloudFile::close(std::string& error) {
    if (!encoder_) {
        error = file_.target() + ": cannot write: not open";
        return false;
    }
    // The order matters: the encoder settles what depends on the final count while the file is
    // still staged, and commit() runs only after both earlier steps have succeeded.
    return encoder_->end(file_, added_, error) && file_.finish(error) && file_.commit(error);
}

bool writeCloud(const std::string& path, const std::vector<WorldPoint>& points,
                std::string& error) {
    return writeCloud(path, points, CloudOptions{}, error);
}

bool writeCloud(const std::string& path, const std::vector<WorldPoint>& points,
                const CloudOptions& options, std::string& error) {
    // When a step fails, the later ones are skipped and the destructor of this local discards the
    // staged file.
    CloudFile cloud(path, options);
    return cloud.open(points.size(), error) && cloud.add(points.data(), points.size(), error) &&
           cloud.close(error);
}

}  // namespace qnworld::app
