/*
 * Turns one output path into a cloud file by choosing an encoder from the extension and running it
 * over a staged file. open() picks the encoder and has it write the beginning, add() passes runs
 * of points on while counting them, and close() hands the encoder that count to finish with. The
 * writeCloud() functions run the whole sequence for points already in memory.
 */
#include "cloud/CloudFile.h"

#include <utility>

#include "cloud/CloudEncoder.h"
#include "cloud/CloudFormat.h"

namespace qnworld::cloud {

CloudFile::CloudFile(std::string path, CloudOptions options)
    : options_(std::move(options)), file_(std::move(path)) {}

// Defined here because destroying encoder_ needs the complete CloudEncoder, which the header only
// declares.
CloudFile::~CloudFile() = default;

bool CloudFile::open(std::uint64_t maxPoints, std::string& error) {
    CloudFormat format;
    if (!cloudFormatFromPath(file_.target(), format)) {
        error =
            "unknown output format of " + file_.target() + " (expected .ply, .las, .csv or .xyz)";
        return false;
    }
    switch (format) {
        case CloudFormat::ePly:
            encoder_ = makePlyEncoder(options_);
            break;
        case CloudFormat::eLas:
            encoder_ = makeLasEncoder(options_);
            break;
        case CloudFormat::eCsv:
        case CloudFormat::eXyz:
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
    // Subtracting cannot wrap, as added_ stays at or below maxPoints_. With 10 announced and 8
    // added, a run of 3 exceeds the remaining 2 and is refused whole, leaving added_ at 8.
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
    // The encoder settles its header before the file is finished; any failure stops the chain
    // short of commit().
    return encoder_->end(file_, added_, error) && file_.finish(error) && file_.commit(error);
}

bool writeCloud(const std::string& path, const std::vector<WorldPoint>& points,
                std::string& error) {
    return writeCloud(path, points, CloudOptions{}, error);
}

bool writeCloud(const std::string& path, const std::vector<WorldPoint>& points,
                const CloudOptions& options, std::string& error) {
    CloudFile cloud(path, options);
    return cloud.open(points.size(), error) && cloud.add(points.data(), points.size(), error) &&
           cloud.close(error);
}

}  // namespace qnworld::cloud
