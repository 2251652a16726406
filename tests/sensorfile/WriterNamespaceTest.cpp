// The sensor position files we write are namespace-well-formed: the root
// declares the "sensor" prefix the PPS element's children use, so that
// namespace-aware tools read them, while the reader reads them as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sensorfile/ParseSensorFile.h"
#include "sensorfile/SensorFileWriter.h"

namespace {

namespace sensorfile = qnworld::sensorfile;

sensorfile::SensorFileContent contentWithPps() {
    sensorfile::SensorFileContent c;
    c.times = {0.5, 1.25, 2.0};
    c.angles = {0.1, -0.2, 0.3};
    c.positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    c.flags = {0, 1, 0};
    // The window from 1.0 to 1.5 holds only the middle one of the three times, 1.25.
    c.pps = true;
    c.windowStart = 1.0;
    c.windowStop = 1.5;
    return c;
}

bool commandExists(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A file of its own per test: ctest runs the tests side by side.
std::string writtenFile(const std::string& name) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qnworld_namespace_" + name + ".qnpos"))
            .string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // another process opens it.
    std::ofstream(path, std::ios::binary) << sensorfile::sensorFileText(contentWithPps());
    return path;
}

TEST(WriterNamespace, TheRootDeclaresTheSensorPrefixAndTheReaderStillReadsThePps) {
    const std::string text = sensorfile::sensorFileText(contentWithPps());
    // The match includes the closing bracket, so the declaration must be the only attribute of the
    // root.
    EXPECT_NE(
        text.find(std::string("<qn xmlns:sensor=\"") + sensorfile::kSensorNamespaceUri + "\">"),
        std::string::npos);
    sensorfile::Content content;
    ASSERT_EQ(sensorfile::parse(text.data(), text.size(), content, nullptr, nullptr),
              sensorfile::Refusal::eNone);
    EXPECT_TRUE(content.pps.effective());
    EXPECT_EQ(content.pps.start, 1.0);
    EXPECT_EQ(content.pps.stop, 1.5);
    // All three samples are expected although just one lies within the PPS window: parsing keeps
    // samples outside it.
    EXPECT_EQ(content.angles.samples.size(), 3u);
}

TEST(WriterNamespace, XmllintReadsTheFile) {
    if (!commandExists("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) not installed";
    const std::string path = writtenFile("xmllint");
    // The tool's error output is merged into the test's own, so a failure shows its reason. The
    // file is removed afterwards whether or not the check holds.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>&1").c_str()), 0);
    std::remove(path.c_str());
}

TEST(WriterNamespace, PythonsElementTreeReadsTheFile) {
    if (!commandExists("python3")) GTEST_SKIP() << "python3 not installed";
    const std::string path = writtenFile("elementtree");
    // The script stands in double quotes on the command line, so it uses only single quotes
    // itself. ElementTree names elements as {uri}id, so the search succeeds only if the prefix
    // resolves to the declared namespace. Exactly one match with the text PPS gives exit status 0;
    // a parse failure raises and gives a nonzero one.
    const std::string script =
        "import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "ids = r.findall('.//{" +
        std::string(sensorfile::kSensorNamespaceUri) +
        "}id'); sys.exit(0 if [i.text for i in ids] == ['PPS'] else 1)";
    EXPECT_EQ(std::system(("python3 -c \"" + script + "\" '" + path + "' 2>&1").c_str()), 0);
    std::remove(path.c_str());
}

}  // namespace
