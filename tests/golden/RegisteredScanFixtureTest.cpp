// The golden run's one scan that `simulate` cannot make: the encoder scan of
// the fixtures with a non-identity registration, way mode and the encoder
// distance switched on. The committed file must be exactly what this code
// builds, so that the fixture's meaning stays written down here; with
// QNWORLD_WRITE_GOLDEN_FIXTURE=1 the test writes the file instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qnworld/qns/ScanFields.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "support/TestSupport.h"

namespace {

const std::filesystem::path kInputs = QNWORLD_GOLDEN_INPUTS;

qnworld::standin::ScanData registeredWayScan() {
    qnworld::standin::ScanData scan;
    std::string error;
    EXPECT_TRUE(qnworld::standin::readScan((kInputs / "enc" / "scan.qns").string(), scan, error))
        << error;
    // A rotation of 30 degrees about z with a lift and shift: cos 30 = 0.866...,
    // sin 30 = 0.5, exact enough for a fixture and not the identity anywhere.
    const double c = 0.8660254037844386;
    const double s = 0.5;
    const double registration[16] = {c, -s, 0, 1.25, s, c, 0, -0.5, 0, 0, 1, 0.75, 0, 0, 0, 1};
    std::copy(std::begin(registration), std::end(registration), std::begin(scan.registration));
    scan.wayMode = true;
    scan.model.wayStep = 0.02;
    scan.header.SetLong(qnworld::headeritem::kEncoderDivisor, 200);
    scan.header.SetDouble(qnworld::headeritem::kEncoderFactor, 0.5);
    return scan;
}

TEST(RegisteredScanFixture, CommittedFileIsWhatTheBuilderMakes) {
    const std::filesystem::path committed = kInputs / "registered" / "scan.qns";
    const qnworld::standin::ScanData scan = registeredWayScan();
    std::string error;
    if (const char* write = std::getenv("QNWORLD_WRITE_GOLDEN_FIXTURE"); write && *write == '1') {
        std::filesystem::create_directories(committed.parent_path());
        ASSERT_TRUE(qnworld::standin::writeScan(committed.string(), scan, error)) << error;
    }
    testsupport::TempDir dir;
    const std::filesystem::path built = dir.path() / "scan.qns";
    ASSERT_TRUE(qnworld::standin::writeScan(built.string(), scan, error)) << error;
    const std::string expected = testsupport::readFile(committed);
    ASSERT_FALSE(expected.empty()) << committed << " is missing";
    EXPECT_TRUE(testsupport::readFile(built) == expected)
        << committed << " differs from what the fixture code builds";
}

}  // namespace
