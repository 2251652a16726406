#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "qns/QNSLinebyline.h"
#include "qns/QNWide.h"
#include "qnstandin/ScanData.h"

namespace plugintest {

// A small profiler scan: `lines` lines of `pixels` points, every range 2 m,
// start angle 0 and angle step 0.1 rad, `wayStep` metres per line. Each
// record's bytes are filled with the line's own filler byte (0x30 + line),
// so a read that runs past a record picks up the next line's filler.
qnstandin::ScanData makeScan(std::int32_t recordSize, std::int32_t lines = 3,
                             std::int32_t pixels = 2, double wayStep = 0.0);

// A stand-in reader over `scan`; fails the test (and returns null) when the
// stand-in rejects the data.
std::unique_ptr<QNSLinebyline> openReader(qnstandin::ScanData scan,
                                          const QNWideString& fileName = u"");

QNWideString wide(const std::string& utf8);

// A fresh, empty directory for one test, removed again with the object.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    QNWideString file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace plugintest
