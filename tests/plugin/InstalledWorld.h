#pragma once
#include <memory>

#include <gtest/gtest.h>

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/QNWide.h"
#include "qnworld/qnstandin/ScanData.h"

namespace plugintest {

// A plug-in test's scan, opened by the stand-in reader and with the plug-in
// installed on it as a host does before it reads the first line. The
// helpers return false after failing the test, so that a test starts with
// ASSERT_TRUE(install(...)) and then uses `reader` and `world`.
class InstalledWorld : public ::testing::Test {
protected:
    // Replaces `reader` by one over `scan` named `fileName`; `world` is null
    // again. False when the stand-in refuses the scan.
    bool open(qnworld::standin::ScanData scan, const QNWideString& fileName = u"");
    // Installs the plug-in on `reader` and keeps what it returned in `world`.
    // tryInstall accepts a null result; install fails the test on it.
    DynamicWorld* tryInstall(bool logEnabled = false);
    bool install(bool logEnabled = false);
    // open, then install.
    bool install(qnworld::standin::ScanData scan, const QNWideString& fileName = u"",
                 bool logEnabled = false);

    std::unique_ptr<QNSLinebyline> reader;
    DynamicWorld* world = nullptr;  // owned by `reader`
};

}  // namespace plugintest
