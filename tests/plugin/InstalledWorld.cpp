/*
 * Opens a scan and installs the plug-in on it for the fixture's tests, keeping the reader and the
 * world in step.
 */
#include "InstalledWorld.h"

#include <utility>

#include "support/ScanBuilder.h"

namespace plugintest {

bool InstalledWorld::open(qnworld::standin::ScanData scan, const QNWideString& fileName) {
    // Cleared before the reader is replaced, because the old reader owns that world and destroys
    // it; a refused scan then leaves no dangling pointer.
    world = nullptr;
    reader = testsupport::openReader(std::move(scan), fileName);
    return reader != nullptr;
}

DynamicWorld* InstalledWorld::tryInstall(bool logEnabled) {
    world = reader ? DynamicInstall(reader.get(), logEnabled) : nullptr;
    return world;
}

bool InstalledWorld::install(bool logEnabled) {
    if (tryInstall(logEnabled) == nullptr) {
        ADD_FAILURE() << "the plug-in did not install on the scan";
        return false;
    }
    return true;
}

bool InstalledWorld::install(qnworld::standin::ScanData scan, const QNWideString& fileName,
                             bool logEnabled) {
    return open(std::move(scan), fileName) && install(logEnabled);
}

}  // namespace plugintest
