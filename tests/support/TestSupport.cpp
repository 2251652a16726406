#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "qnstandin/ScanIO.h"
#include "qntools/QNConvert.h"

namespace testsupport {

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
    static std::atomic<int> made{0};
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "qnworld-test-";
    if (info != nullptr) leaf += std::string(info->test_suite_name()) + "-" + info->name() + "-";
    leaf += std::to_string(::getpid()) + "-" + std::to_string(made++);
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

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
