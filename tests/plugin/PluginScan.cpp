#include "PluginScan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "qnstandin/ScanIO.h"
#include "qntools/QNConvert.h"

namespace plugintest {

qnstandin::ScanData makeScan(std::int32_t recordSize, std::int32_t lines, std::int32_t pixels,
                             double wayStep) {
    qnstandin::ScanData scan;
    scan.description.typeWord = 16;
    scan.description.lineRecordSize = recordSize;
    scan.description.lineCount = lines;
    scan.description.pixelsPerLine = pixels;
    scan.model.startAngle = 0.0;
    scan.model.angleStep = 0.1;
    scan.model.wayStep = wayStep;
    scan.allocate(false, false);
    for (std::int32_t line = 0; line < lines; ++line) {
        std::uint8_t* record = scan.recordOf(line);
        for (std::int32_t i = 0; i < recordSize; ++i) {
            record[i] = static_cast<std::uint8_t>(0x30 + line);
        }
    }
    for (float& r : scan.range) r = 2.0f;
    return scan;
}

std::unique_ptr<QNSLinebyline> openReader(qnstandin::ScanData scan, const QNWideString& fileName) {
    std::string error;
    auto reader = qnstandin::makeReader(std::move(scan), fileName, error);
    EXPECT_NE(reader, nullptr) << error;
    return reader;
}

QNWideString wide(const std::string& utf8) {
    QNWideString out;
    EXPECT_TRUE(qnsdll::QNConvert::UTF8_to_UTF16(utf8, out)) << utf8;
    return out;
}

TempDir::TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::ostringstream name;
    name << "qnworld-plugin-" << info->test_suite_name() << '-' << info->name() << '-' << std::hex
         << reinterpret_cast<std::uintptr_t>(this);
    std::string leaf = name.str();
    for (char& c : leaf) {
        if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

QNWideString TempDir::file(const std::string& name) const { return wide((path_ / name).string()); }

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace plugintest
