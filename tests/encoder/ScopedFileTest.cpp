/*
 * Checks that ScopedFile opens only an existing file with a valid mode, that its handle is
 * non-null exactly when open succeeded, and that open may be repeated before close.
 */
#include "encoder/ScopedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(ScopedFileTest, OpensWhatExistsWithAValidMode) {
    const testsupport::TempDir temp;
    const fs::path& dir = temp.path();
    testsupport::writeFile(dir / "there.enc", "1 0 0 0\n");

    struct Case {
        const char* file;
        std::string mode;
        bool opens;
    };
    const Case cases[] = {
        {"there.enc", "r", true},
        {"absent.enc", "r", false},
        {"there.enc", "\xC3", false},  // mode text cut inside a UTF-8 sequence
    };
    for (const Case& c : cases) {
        // The inner parentheses make a std::string first, since two char pointers cannot be added.
        SCOPED_TRACE(c.file + (" mode " + c.mode));
        ScopedFile probe(qnsdll::FileName::FromUtf8((dir / c.file).string()), c.mode);
        EXPECT_EQ(probe.open(), c.opens);
        EXPECT_EQ(probe.file != nullptr, c.opens);
        // Opening again replaces the handle; closing forgets it.
        EXPECT_EQ(probe.open(), c.opens);
        // Also reached after failed opens, so close must accept having no handle.
        probe.close();
        EXPECT_EQ(probe.file, nullptr);
    }
}

}  // namespace
