#include "SensorScan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "qnstandin/ScanIO.h"
#include "qntools/QNConvert.h"

namespace sensortest {

qnstandin::ScanData timedScan(const std::vector<std::uint32_t>& stamps, std::int32_t pixels,
                              bool colour) {
    qnstandin::ScanData scan;
    scan.description.typeWord = 16;
    scan.description.lineCount = static_cast<std::int32_t>(stamps.size());
    scan.description.pixelsPerLine = pixels;
    scan.model.startAngle = 0.0;
    scan.model.angleStep = 0.25;
    scan.model.wayStep = 0.0;
    scan.allocate(false, colour);
    for (float& r : scan.range) r = 2.0f;
    for (QNrgb& c : scan.colour) c = QNrgb{200, 100, 50};
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        qnstandin::putU32(scan.recordOf(static_cast<std::int32_t>(i)),
                          scan.description.lineRecordSize, qnstandin::record::kTimeStamp,
                          stamps[i]);
    }
    return scan;
}

void setCounters(qnstandin::ScanData& scan, int offset, const std::vector<std::int32_t>& counters) {
    for (std::size_t i = 0; i < counters.size(); ++i) {
        qnstandin::putI32(scan.recordOf(static_cast<std::int32_t>(i)),
                          scan.description.lineRecordSize, offset, counters[i]);
    }
}

std::unique_ptr<QNSLinebyline> readerFor(qnstandin::ScanData scan, const QNWideString& fileName) {
    std::string error;
    auto reader = qnstandin::makeReader(std::move(scan), fileName, error);
    EXPECT_NE(reader, nullptr) << error;
    return reader;
}

QNWideString wide(const std::string& utf8) {
    QNWideString out;
    EXPECT_TRUE(qnsdll::QNConvert::UTF8_to_UTF16(utf8, out));
    return out;
}

TempDir::TempDir() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("qnworld-sensors-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sensortest
