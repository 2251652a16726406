#pragma once
#include <filesystem>
#include <string>

#include "qnworld/qns/QNWide.h"

// Scratch folders and whole files, shared by the test programs.
namespace testsupport {

// UTF-8 to the host's wide text; fails the test on invalid UTF-8.
QNWideString wide(const std::string& utf8);

// A fresh, empty directory of its own for one test (tests run in parallel
// processes), removed again with the object, whatever permissions the test
// left on the folders inside.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    // The wide name of `name` inside the directory.
    QNWideString file(const std::string& name) const;
    // The folder `name` inside the directory, made fresh and empty.
    std::filesystem::path folder(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Whole-file helpers; writeFile fails the test when the file cannot be
// written, readFile gives "" for a file it cannot read.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

// A sensor position file's text with only the samples whose sync time lies
// in [first, last] (1e-9 s leeway); every line that is not a sample stays.
// Samples are recognised as the simulator writes them, one to a line.
std::string samplesWithin(const std::string& text, double first, double last);

}  // namespace testsupport
