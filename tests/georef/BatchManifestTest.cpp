// The batch manifest: tab-separated fields so that paths may hold spaces, paths from the
// manifest's folder, and every fault one line before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "georef/BatchManifest.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using qnworld::georef::BatchItem;
using qnworld::georef::readBatchManifest;

// Writes small manifests into a temporary folder, runs readBatchManifest on them and compares the
// items or the error lines it gives back. The fixture makes the files that the manifests name,
// manifest() puts a text on disk and returns its path, and at() spells the paths expected in items
// and messages. The tests cover one accepted manifest, a table of faults, and manifests that yield
// no scan at all.
class BatchManifestTest : public ::testing::Test {
protected:
    BatchManifestTest() {
        // The folder has to exist before the loop writes "day one/c d.qns" into it.
        fs::create_directories(dir_.path() / "day one");
        for (const char* name : {"a.qns", "b.qns", "day one/c d.qns", "track.qnpos", "odd.ply"})
            testsupport::writeFile(dir_.path() / name, "scan bytes");
        // A relative link target is resolved from the link's own folder, so this leads to the
        // a.qns beside it whatever the working directory is.
        fs::create_symlink("a.qns", dir_.path() / "link.ply");
        // Needs a.qns on disk already. Unlike the symbolic link, this entry has no target to
        // follow: only the file's identity shows that both names are one file.
        fs::create_hard_link(dir_.path() / "a.qns", dir_.path() / "hard.ply");
    }
    // Normalizes the text alone without touching the disk, so it also works for absent files, and
    // link.ply stays link.ply instead of becoming a.qns.
    std::string at(const std::string& name) const {
        return (dir_.path() / name).lexically_normal().string();
    }
    // The manifest's lines, written; the manifest's path.
    std::string manifest(const std::string& text) const {
        // Each call reuses one file name, so a test has one manifest at a time and an earlier path
        // names the latest text.
        testsupport::writeFile(dir_.path() / "manifest.txt", text);
        return at("manifest.txt");
    }
    testsupport::TempDir dir_;
};

TEST_F(BatchManifestTest, FieldsAreTabSeparatedAndTakenFromTheManifestsFolder) {
    const std::string path = manifest(
        "# a day\n"
        "\n"
        "a.qns\n"
        "day one/c d.qns\tout/c d.las\ttrack.qnpos\r\n"
        "b.qns\t\t" +
        at("track.qnpos") + "\n");
    std::vector<BatchItem> items;
    std::vector<std::string> errors;
    ASSERT_TRUE(readBatchManifest(path, items, errors)) << testing::PrintToString(errors);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].scan, at("a.qns"));
    // With no output field the scan's path is taken with its extension changed to .ply.
    EXPECT_EQ(items[0].output, at("a.ply"));
    EXPECT_EQ(items[0].sensors, "");
    EXPECT_EQ(items[0].line, 3u);
    EXPECT_EQ(items[1].scan, at("day one/c d.qns"));
    EXPECT_EQ(items[1].output, at("out/c d.las"));
    // This manifest line ends in \r\n, so the \r must not stay on the last field.
    EXPECT_EQ(items[1].sensors, at("track.qnpos"));
    // Two tabs in a row leave the output field empty: the default applies and the sensor file
    // remains the third field.
    EXPECT_EQ(items[2].output, at("b.ply"));
    EXPECT_EQ(items[2].sensors, at("track.qnpos"));
}

TEST_F(BatchManifestTest, EachFaultIsOneLineNamingTheManifestLine) {
    const struct {
        std::string text;
        std::vector<std::string> errors;  // after "MANIFEST:"
    } cases[] = {
        {"a.qns\nmissing.qns\n", {"2: " + at("missing.qns") + ": no such scan"}},
        {"day one\n", {"1: " + at("day one") + ": not a regular file"}},
        {"a.qns\tx.ply\tnone.qnpos\n",
         {"1: " + at("none.qnpos") + ": no such sensor position file"}},
        {"a.qns\tx.ply\ty.qnpos\textra\n",
         {"1: more than three tab-separated fields (scan, output, sensor file)"}},
        {"\tx.ply\n", {"1: no scan in the first field"}},
        {"a.qns\tx.txt\n",
         {"1: " + at("x.txt") + ": unknown output format (expected .ply, .las, .csv or .xyz)"}},
        {"a.qns\tout.ply\nb.qns\tsub/../out.ply\n",
         {"2: " + at("out.ply") + ": also the output of line 1"}},
        {"a.qns\nb.qns\ta.ply\n", {"2: " + at("a.ply") + ": also the output of line 1"}},
        // A scan that carries a cloud's extension.
        {"odd.ply\todd cloud.ply\nb.qns\todd.ply\n",
         {"2: " + at("odd.ply") + ": the output would replace the scan of line 1"}},
        // One file however spelled: a link, a hard link, a sensor position file.
        {"a.qns\nb.qns\tlink.ply\n",
         {"2: " + at("link.ply") + ": the output would replace the scan of line 1"}},
        {"a.qns\nb.qns\thard.ply\n",
         {"2: " + at("hard.ply") + ": the output would replace the scan of line 1"}},
        {"a.qns\tx.ply\todd.ply\nb.qns\t.//odd.ply\n",
         {"2: " + at("odd.ply") + ": the output would replace the sensor position file of line 1"}},
        // All faults are found in one reading, not only the first.
        {"missing.qns\na.qns\tz.ply\tq\tr\nb.qns\tz.ply\na.qns\tz.ply\n",
         {"1: " + at("missing.qns") + ": no such scan",
          "2: more than three tab-separated fields (scan, output, sensor file)",
          "4: " + at("z.ply") + ": also the output of line 3"}},
    };
    for (const auto& c : cases) {
        const std::string path = manifest(c.text);
        std::vector<BatchItem> items;
        std::vector<std::string> errors;
        EXPECT_FALSE(readBatchManifest(path, items, errors)) << c.text;
        std::vector<std::string> expected;
        for (const std::string& error : c.errors) expected.push_back(path + ":" + error);
        // Comparing whole vectors checks the number and order of the errors as well as their
        // wording.
        EXPECT_EQ(errors, expected) << c.text;
    }
}

TEST_F(BatchManifestTest, AManifestWithoutScansOrThatCannotBeReadIsRefused) {
    std::vector<BatchItem> items;
    std::vector<std::string> errors;
    const std::string empty = manifest("# nothing today\n\n");
    EXPECT_FALSE(readBatchManifest(empty, items, errors));
    EXPECT_FALSE(readBatchManifest(at("absent.txt"), items, errors));
    // Both calls share one errors vector, so this also checks that the reader appends and keeps
    // what was there.
    EXPECT_EQ(errors, (std::vector<std::string>{empty + ": no scans in the manifest",
                                                at("absent.txt") + ": cannot read the manifest"}));
}

}  // namespace
