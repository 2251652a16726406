#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "qns/QNSLinebyline.h"
#include "qns/QNWide.h"
#include "qnstandin/ScanData.h"

// Helpers shared by the test programs.
namespace testsupport {

// A stand-in reader over `scan`; fails the test and returns null when the
// stand-in rejects the data.
std::unique_ptr<QNSLinebyline> openReader(qnstandin::ScanData scan,
                                          const QNWideString& fileName = u"");

// UTF-8 to the host's wide text; fails the test on invalid UTF-8.
QNWideString wide(const std::string& utf8);

// A fresh, empty directory of its own for one test (tests run in parallel
// processes), removed again with the object.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    // The wide name of `name` inside the directory.
    QNWideString file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Whole-file helpers; writeFile fails the test when the file cannot be written.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

}  // namespace testsupport
