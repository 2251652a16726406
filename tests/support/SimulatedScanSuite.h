#pragma once
// A test suite whose tests share one simulated scan, made once for the
// suite in a scratch folder of its own and removed with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "simulator/Simulator.h"
#include "support/TestSupport.h"

namespace testsupport {

// The simulator's files for `options` in `folder`; fails the test when the
// simulator refuses.
inline qnworld::sim::SimulatedFiles simulateScan(const std::filesystem::path& folder,
                                                 const qnworld::sim::SimulationOptions& options) {
    qnworld::sim::SimulatedFiles files;
    std::string error;
    EXPECT_TRUE(qnworld::sim::simulate(options, folder.string(), files, error)) << error;
    return files;
}

// `Suite` derives from SimulatedScanSuite<Suite>, so each suite has statics
// of its own, and gives `static qnworld::sim::SimulationOptions options()`. The
// scan is simulated into dir_ unless `Suite` gives
// `static std::filesystem::path scanFolder()`. A suite that needs more
// declares its own SetUpTestSuite and calls this one first.
template <class Suite>
class SimulatedScanSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_ = std::make_unique<testsupport::TempDir>();
        dir_ = temp_->path();
        const qnworld::sim::SimulatedFiles files =
            simulateScan(Suite::scanFolder(), Suite::options());
        scan_ = files.scan;
        sensors_ = testsupport::readFile(files.sensors);
    }
    static void TearDownTestSuite() { temp_.reset(); }
    static std::filesystem::path scanFolder() { return dir_; }

    static inline std::unique_ptr<testsupport::TempDir> temp_;
    static inline std::filesystem::path dir_;  // the suite's scratch folder
    static inline std::string scan_;           // the scan's path
    // The text of the scan's sensor position file as simulated, kept so
    // tests may overwrite the file.
    static inline std::string sensors_;
};

}  // namespace testsupport
