// The reader's limits as one statement (ReaderLimits.h): the parse refuses a
// data group beyond them, and the writer's text stays in the form the parse
// reads within them.
#include <gtest/gtest.h>

#include <string>

#include "sensorfile/ParseSensorFile.h"
#include "sensorfile/ReaderLimits.h"
#include "sensorfile/SensorFileWriter.h"

namespace {

namespace sensorfile = qnworld::sensorfile;
namespace limits = qnworld::sensorfile::limits;

// A file with one plain data group of `samples` empty samples of an id the
// reader does not know: counted against the group limit, held nowhere.
std::string fileWithGroupOf(std::size_t samples) {
    std::string xml = "<qn><sensors></sensors><datas><data id=\"Other\">";
    xml.reserve(xml.size() + samples * 4 + 32);
    for (std::size_t i = 0; i < samples; ++i) xml += "<s/>";
    return xml + "</data></datas></qn>";
}

TEST(ReaderLimits, ADataGroupHoldsAtMostTheGroupLimit) {
    const struct {
        std::size_t samples;
        sensorfile::Refusal refusal;
    } cases[] = {
        {limits::kMaxGroupSamples, sensorfile::Refusal::eNone},
        {limits::kMaxGroupSamples + 1, sensorfile::Refusal::eTooManySamples},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const std::string xml = fileWithGroupOf(c.samples);
        sensorfile::Content content;
        sensorfile::ReadPath path = sensorfile::ReadPath::eWholeDocument;
        EXPECT_EQ(sensorfile::parse(xml.data(), xml.size(), content, nullptr, &path), c.refusal);
        EXPECT_EQ(path, sensorfile::ReadPath::eFast);
    }
}

TEST(ReaderLimits, SamplesPerGroupShareTheSamplesHeld) {
    EXPECT_EQ(limits::maxPlainSamplesPerGroup(1), limits::kMaxGroupSamples);
    EXPECT_EQ(limits::maxPlainSamplesPerGroup(2), limits::kMaxGroupSamples);
    EXPECT_EQ(limits::maxPlainSamplesPerGroup(3), limits::kMaxSamplesHeld / 3);
    EXPECT_EQ(sensorfile::maxSamples(false), limits::maxPlainSamplesPerGroup(2));
    EXPECT_EQ(sensorfile::maxSamples(true), limits::maxPlainSamplesPerGroup(3));
    EXPECT_EQ(sensorfile::maxSamples(false, true), limits::maxPlainSamplesPerGroup(4));
    EXPECT_EQ(sensorfile::maxSamples(true, true), limits::maxPlainSamplesPerGroup(5));
}

// Every group the writer writes is read on the fast path, with each sample.
TEST(ReaderLimits, TheWritersTextIsReadOnTheFastPath) {
    sensorfile::SensorFileContent written;
    written.times = {0.5, 1.25, 2.0};
    written.angles = {0.1, -0.2, 0.3};
    written.positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    written.flags = {0, 1, 0};
    written.rolls = {0.01, 0.02, -0.03};
    written.pitches = {-0.04, 0.05, 0.06};
    written.interpolateLinear = true;
    for (const int decimals : {6, sensorfile::SensorFileContent::kShortest}) {
        SCOPED_TRACE(decimals);
        written.timeDecimals = written.angleDecimals = written.positionDecimals = decimals;
        const std::string text = sensorfile::sensorFileText(written);
        sensorfile::Content content;
        sensorfile::ReadPath path = sensorfile::ReadPath::eWholeDocument;
        ASSERT_EQ(sensorfile::parse(text.data(), text.size(), content, nullptr, &path),
                  sensorfile::Refusal::eNone);
        EXPECT_EQ(path, sensorfile::ReadPath::eFast);
        EXPECT_EQ(content.angles.samples.size(), 3u);
        EXPECT_EQ(content.positions.samples.size(), 3u);
        EXPECT_EQ(content.flags.samples.size(), 3u);
        EXPECT_EQ(content.positions.samples[2].z, 9.0);
        ASSERT_EQ(content.rolls.samples.size(), 3u);
        ASSERT_EQ(content.pitches.samples.size(), 3u);
        EXPECT_EQ(content.rolls.samples[2].angle, -0.03);
        EXPECT_EQ(content.pitches.samples[1].angle, 0.05);
        EXPECT_EQ(content.interpolation, sensorfile::Interpolation::eLinear);
    }
}

}  // namespace
