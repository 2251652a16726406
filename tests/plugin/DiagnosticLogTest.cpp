/*
 * Tests the text log a DynamicWorld writes beside a scan. openLog derives the log's name from the
 * scan's, run1.qns giving run1.log, and printfLog formats one entry and ends it with CR LF.
 * Several tests write inside an inner scope and read the file after it, when the world's
 * destructor has closed the stream. When the log is switched off or could not be opened, entries
 * are dropped and no file is made or changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "PluginScan.h"
#include "qnworld/plugin/DynamicWorld.h"

namespace {

using plugintest::makeScan;
using plugintest::openReader;
using plugintest::readFile;
using plugintest::TempDir;
using plugintest::writeFile;

namespace fs = std::filesystem;

TEST(DiagnosticLog, SwitchedOffCreatesNothing) {
    TempDir dir;
    {
        DynamicWorld world(nullptr, false);
        EXPECT_FALSE(world.openLog(dir.file("run1.qns")));
        world.printfLog("a");
        EXPECT_FALSE(world.logStream.is_open());
    }
    // Checked after the world is gone, so a file created during destruction would be noticed too.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(DiagnosticLog, EntriesEndInCrLfInCallOrder) {
    TempDir dir;
    {
        DynamicWorld world(nullptr, true);
        ASSERT_TRUE(world.openLog(dir.file("run1.qns")));
        world.printfLog("a");
        world.printfLog("b");
        world.printfLog("Sensor %s found => use = %s", "AngleZ", "true");
        world.printfLog("%d%%", 5);
    }
    EXPECT_EQ(readFile(dir.path() / "run1.log"),
              "a\r\nb\r\nSensor AngleZ found => use = true\r\n5%\r\n");
}

TEST(DiagnosticLog, SecondOpenKeepsTheFirstFile) {
    TempDir dir;
    {
        DynamicWorld world(nullptr, true);
        ASSERT_TRUE(world.openLog(dir.file("first.qns")));
        const QNWideString second = dir.file("second.qns");
        // The call reports success although it opens nothing new: the log already open stays in
        // use, and the entry below goes to first.log.
        EXPECT_TRUE(world.openLog(second.c_str()));
        world.printfLog("x");
    }
    EXPECT_EQ(readFile(dir.path() / "first.log"), "x\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "second.log"));
}

TEST(DiagnosticLog, OpeningEmptiesAnExistingFile) {
    TempDir dir;
    writeFile(dir.path() / "run1.log", "old content\r\n");
    {
        DynamicWorld world(nullptr, true);
        ASSERT_TRUE(world.openLog(dir.file("run1.qns")));
        world.printfLog("new");
    }
    EXPECT_EQ(readFile(dir.path() / "run1.log"), "new\r\n");
}

TEST(DiagnosticLog, FailedOpenLogsNothingAndCanBeRetried) {
    TempDir dir;
    DynamicWorld world(nullptr, true);
    // The directory "missing" does not exist and is not created, so the open fails and the stream
    // keeps its fail state until the next attempt.
    EXPECT_FALSE(world.openLog(dir.file("missing/run1.qns")));
    EXPECT_TRUE(world.logStream.fail());
    world.printfLog("dropped");

    // A retry on the same object must clear that fail state, or the stream would refuse the later
    // entry as well. The dropped entry is not made up for.
    EXPECT_TRUE(world.openLog(dir.file("run1.qns")));
    EXPECT_TRUE(world.logStream.good());
    world.printfLog("kept");
    // The world is still alive here, so the buffered text has to be flushed before the file is
    // read.
    world.logStream.flush();
    EXPECT_EQ(readFile(dir.path() / "run1.log"), "kept\r\n");
}

// Opened by its narrow form, such a name would name another file and empty
// it: the NUL cuts the path to the scan itself, the unpaired surrogate turns
// into the U+FFFD of a neighbour's log.
TEST(DiagnosticLog, NameWithoutAnExactNarrowPathOpensNothing) {
    struct Case {
        const char* victim;  // the file the narrow form would name
        QNWideString leaf;   // the scan name's last component
    };
    // In the first row the extension to be replaced is ".x", so the NUL stays in the log's name,
    // and a C string of that path would end at run1.qns. In the second row the bytes EF BF BD are
    // U+FFFD in UTF-8.
    const Case cases[] = {
        {"run1.qns", QNWideString(u"run1.qns") + QNWideChar(0) + u".x"},
        {"run\xEF\xBF\xBD.log", QNWideString(u"run") + QNWideChar(0xD800) + u".qns"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.path() / c.victim, "keep");
        DynamicWorld world(nullptr, true);
        const QNWideString scan = dir.file("") + c.leaf;
        EXPECT_FALSE(world.openLog(scan)) << c.victim;
        EXPECT_TRUE(world.logStream.fail());
        world.printfLog("x");
        EXPECT_EQ(readFile(dir.path() / c.victim), "keep") << c.victim;
    }
}

TEST(DiagnosticLog, OverlongMessageIsCutAt65535Bytes) {
    struct Case {
        std::size_t length;
        std::size_t written;
    };
    // The lengths lie at the limit, one byte above it and far above it. The limit counts the
    // message alone: CR LF is added after the cut, so the following entry still starts on its own
    // line.
    for (const Case c : {Case{65535, 65535}, Case{65536, 65535}, Case{200000, 65535}}) {
        TempDir dir;
        {
            DynamicWorld world(nullptr, true);
            ASSERT_TRUE(world.openLog(dir.file("run1.qns")));
            const std::string message(c.length, 'm');
            world.printfLog("%s", message.c_str());
            world.printfLog("next");
        }
        EXPECT_EQ(readFile(dir.path() / "run1.log"), std::string(c.written, 'm') + "\r\nnext\r\n")
            << "message of " << c.length << " bytes";
    }
}

TEST(DiagnosticLog, InstallOpensTheLogBesideTheScan) {
    TempDir dir;
    // The run without a log must come first. Both runs share the directory, and a run1.log left by
    // the other run would make the check for a missing file fail.
    for (bool logEnabled : {false, true}) {
        auto reader = openReader(makeScan(72), dir.file("run1.qns"));
        ASSERT_NE(reader, nullptr);
        DynamicWorld* world = DynamicInstall(reader.get(), logEnabled);
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->logStream.is_open(), logEnabled);
        world->printfLog("host entry");
        // The test does not delete the world itself. It relies on the end of the reader to end the
        // attached world and close the log; after this the world pointer must not be used.
        reader.reset();
        EXPECT_EQ(fs::exists(dir.path() / "run1.log"), logEnabled);
    }
    // Whatever reading the sensor file reported comes first; the host's own
    // entry is the last.
    const std::string log = readFile(dir.path() / "run1.log");
    const std::string last = "host entry\r\n";
    // The sizes are unsigned, so a log shorter than the entry would make the subtraction below
    // wrap round.
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

}  // namespace
