/*
 * Checks on which scans the plug-in attaches itself and what it takes over from the scan's header.
 * The fixture opens a reader, the install judges the type word and item 18, and on success one
 * DynamicWorld hangs on the reader and serves as the context of its three hooks. Reading the
 * header fills the world's members, which later steer what the line hook decodes. The
 * InitFromQNSHeader suite builds its world on the stack instead, without attaching it, so that the
 * header can be read under conditions set by hand.
 */
#include <gtest/gtest.h>

#include <optional>

#include "InstalledWorld.h"
#include "PluginScan.h"
#include "qnworld/plugin/DynamicWorld.h"

namespace {

using plugintest::makeScan;
using plugintest::openReader;

// One scan as the install sees it, and the verdict expected. The low 24 bits of typeWord carry the
// type: 0x01000073 is type 115, and 0x10 shifted up by 24 bits is type 0, which does not qualify.
struct QualificationCase {
    std::uint32_t typeWord;
    bool hasHeader;
    std::optional<std::int32_t> item18;  // nullopt: item absent
    bool qualifies;
};

// Gives a failing case a readable name; the stream is set back to decimal after the type word so
// that item 18 does not print in hex.
void PrintTo(const QualificationCase& c, std::ostream* os) {
    *os << "type word 0x" << std::hex << c.typeWord << std::dec
        << (c.hasHeader ? ", header" : ", no header");
    if (c.item18) *os << ", item 18 = " << *c.item18;
}

class Qualification : public plugintest::InstalledWorld,
                      public ::testing::WithParamInterface<QualificationCase> {};

// Goes through open and tryInstall rather than install, because install fails the test on a null
// result, and here null is the right answer for the scans that do not qualify.
TEST_P(Qualification, InstallsOnlyOnQualifyingScans) {
    const QualificationCase& c = GetParam();
    qnworld::standin::ScanData scan = makeScan(72);
    scan.description.typeWord = c.typeWord;
    scan.hasHeader = c.hasHeader;
    // An absent item and an item holding a wrong value are different cases, so the item is written
    // only when the case has one.
    if (c.item18) scan.header.SetLong(18, *c.item18);
    ASSERT_TRUE(open(std::move(scan)));

    tryInstall();

    if (c.qualifies) {
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(reader->attachedObjects.size(), 1u);
        // The attached object, the returned pointer and the three hook contexts must be the same
        // world, since each hook gets its state back through its context alone.
        EXPECT_EQ(reader->attachedObjects[0], world);
        EXPECT_EQ(world->reader, reader.get());
        EXPECT_EQ(reader->lineHook.context, world);
        EXPECT_EQ(reader->coordinateHook.context, world);
        EXPECT_EQ(reader->colourHook.context, world);
        EXPECT_NE(reader->lineHook.function, nullptr);
        EXPECT_NE(reader->coordinateHook.function, nullptr);
        EXPECT_NE(reader->colourHook.function, nullptr);
    } else {
        // A refused scan must leave the reader as it was: nothing attached and no slot filled, so
        // that it goes on reading without the plug-in.
        EXPECT_EQ(world, nullptr);
        EXPECT_TRUE(reader->attachedObjects.empty());
        EXPECT_EQ(reader->lineHook.function, nullptr);
        EXPECT_EQ(reader->coordinateHook.function, nullptr);
        EXPECT_EQ(reader->colourHook.function, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScannerTypes, Qualification,
    ::testing::Values(
        // Type 16 qualifies whatever item 18 and the top 8 bits of the word hold.
        QualificationCase{16, true, std::nullopt, true}, QualificationCase{16, true, 5, true},
        QualificationCase{0xAB000010u, true, 1, true}, QualificationCase{16, false, {}, true},
        // 114-116 and 214-216 need item 18 == 2, or no header at all.
        QualificationCase{114, true, 2, true}, QualificationCase{115, true, 2, true},
        QualificationCase{116, true, 2, true}, QualificationCase{214, true, 2, true},
        QualificationCase{216, true, 2, true}, QualificationCase{0x01000073u, true, 2, true},
        QualificationCase{115, true, std::nullopt, false}, QualificationCase{115, true, 1, false},
        QualificationCase{215, true, 3, false}, QualificationCase{215, false, {}, true},
        // Neighbouring types never qualify.
        QualificationCase{14, true, 2, false}, QualificationCase{17, true, 2, false},
        QualificationCase{113, true, 2, false}, QualificationCase{117, true, 2, false},
        QualificationCase{213, true, 2, false}, QualificationCase{217, false, {}, false},
        QualificationCase{0x10u << 24, true, 2, false}));

// The suite shares its name with the function it tests, which its tests
// therefore call through the fixture.
class DynamicInstall : public plugintest::InstalledWorld {};

TEST_F(DynamicInstall, SecondInstallReturnsTheAttachedObjectAndKeepsTheHooks) {
    ASSERT_TRUE(install(makeScan(72)));
    DynamicWorld* const first = world;

    // The host rewired the colour slot meanwhile; a second install must not
    // write the slots again.
    int otherContext = 0;
    // A lambda without captures converts to the plain function pointer that the slot holds. It is
    // compared but not called, as the test reads no line and no colour.
    QNColourHookFn colourFunction = [](QNSLinebyline*, void*, QNrgb*) { return false; };
    reader->colourHook = {&otherContext, colourFunction};
    const auto lineHook = reader->lineHook;

    // Both values of the flag are tried, since asking for a log on an installed reader must not
    // lead to a second world either.
    for (bool logEnabled : {false, true}) {
        EXPECT_EQ(tryInstall(logEnabled), first);
        EXPECT_EQ(reader->attachedObjects.size(), 1u);
        EXPECT_EQ(reader->colourHook.context, &otherContext);
        EXPECT_EQ(reader->colourHook.function, colourFunction);
        EXPECT_EQ(reader->lineHook.context, lineHook.context);
        EXPECT_EQ(reader->lineHook.function, lineHook.function);
    }
    // The second pass asked for a log, yet the world keeps the setting of its first install.
    EXPECT_FALSE(first->logEnabled);
}

// A QNBase-derived object of another class attached first is skipped; the
// class name decides, not the position.
class OtherObject : public QNBase {
public:
    // The name begins with the full text of "DynamicWorld", so a comparison of the prefix alone
    // would wrongly take this object for the plug-in's world.
    const char* className() const override { return "DynamicWorld2"; }
};

TEST_F(DynamicInstall, FindsTheAttachedWorldByExactClassName) {
    ASSERT_TRUE(open(makeScan(72)));
    reader->addObj(new OtherObject);
    // The overload without a scan installs on the reader already open; the one that takes a scan
    // would replace the reader and lose the object just attached.
    ASSERT_TRUE(install());
    ASSERT_EQ(reader->attachedObjects.size(), 2u);
    EXPECT_EQ(reader->attachedObjects[1], world);
    DynamicWorld* const first = world;
    EXPECT_EQ(tryInstall(), first);
    EXPECT_EQ(reader->attachedObjects.size(), 2u);
}

// Gives each item a value that differs from both the constructor's and the absent item's, so an
// item that was not read shows up. The record size and the info word come from the scan's
// description, not from numbered items.
TEST_F(DynamicInstall, ReadsTheHeaderItems) {
    qnworld::standin::ScanData scan = makeScan(60);
    scan.description.infoWord = 0x1234;
    scan.header.SetLong(1, 77);
    scan.header.SetLong(23000, 1);
    scan.header.SetLong(23001, 3);
    scan.header.SetLong(23100, 200);
    scan.header.SetDouble(23101, 0.5);
    ASSERT_TRUE(install(std::move(scan)));

    EXPECT_EQ(world->headerItem1, 77);
    EXPECT_EQ(world->lineRecordSize, 60);
    EXPECT_EQ(world->infoWord, 0x1234);
    EXPECT_TRUE(world->headerItem23000);
    EXPECT_EQ(world->headerItem23001, 3.0);
    EXPECT_TRUE(world->ppsSync);
    EXPECT_EQ(world->encoderDivisor, 200.0);
    EXPECT_EQ(world->encoderFactor, 0.5);
    EXPECT_TRUE(world->useEncoderDistance);
}

// Items the header lacks are read with their default 0, which replaces the
// constructor's 1.0 for items 23001, 23100 and 23101.
TEST_F(DynamicInstall, AbsentHeaderItemsReadAsZero) {
    qnworld::standin::ScanData scan = makeScan(72);
    // An empty header is still a header: the read succeeds and overwrites the members, unlike in
    // the next test, where the reader has none. The record size stays 72 because it comes from the
    // description.
    scan.header = QNSHeader();
    ASSERT_TRUE(install(std::move(scan)));

    EXPECT_EQ(world->headerItem1, 0);
    EXPECT_EQ(world->lineRecordSize, 72);
    EXPECT_FALSE(world->headerItem23000);
    EXPECT_EQ(world->headerItem23001, 0.0);
    EXPECT_FALSE(world->ppsSync);
    EXPECT_EQ(world->encoderDivisor, 0.0);
    EXPECT_EQ(world->encoderFactor, 0.0);
    EXPECT_FALSE(world->useEncoderDistance);
}

TEST_F(DynamicInstall, ReaderWithoutHeaderKeepsTheInitialValues) {
    qnworld::standin::ScanData scan = makeScan(72);
    // Type 215 qualifies here just because the header is missing; with a header it would need item
    // 18 to be 2.
    scan.description.typeWord = 215;
    scan.hasHeader = false;
    ASSERT_TRUE(install(std::move(scan)));

    // Returns false and leaves the members alone, so the divisor and the factor keep the
    // constructor's 1.0. The encoder stays off all the same, because its flag is set by a
    // successful read and not derived from the two values later.
    EXPECT_FALSE(world->InitFromQNSHeader());
    EXPECT_EQ(world->lineRecordSize, 0);
    EXPECT_EQ(world->headerItem23001, 1.0);
    EXPECT_EQ(world->encoderDivisor, 1.0);
    EXPECT_EQ(world->encoderFactor, 1.0);
    EXPECT_FALSE(world->useEncoderDistance);
    EXPECT_FALSE(world->ppsSync);

    // Without lineRecordSize the optional fields stay unread.
    ASSERT_EQ(reader->SkipTo(0, false), 0);
    EXPECT_EQ(world->recordValue10, 0.0);
    EXPECT_EQ(world->recordValue56, 0u);
    // The byte at offset 11 does not depend on lineRecordSize, so it is decoded even now and shows
    // the fixture's filler 0x30.
    EXPECT_EQ(world->recordValue11, 0x30);
}

TEST(InitFromQNSHeader, EncoderNeedsBothItemsAndNoSensorFile) {
    struct Case {
        std::optional<std::int32_t> divisor;
        std::optional<double> factor;
        bool sensorFilePresent;
        bool encoderOn;
    };
    // An absent item counts as 0, and a 0 in either item keeps the encoder off. The last case has
    // both items and is switched off by the sensor file alone.
    const Case cases[] = {
        {200, 0.5, false, true},  {200, std::nullopt, false, false},
        {200, 0.0, false, false}, {std::nullopt, 0.5, false, false},
        {0, 0.5, false, false},   {200, 0.5, true, false},
    };
    for (const Case& c : cases) {
        qnworld::standin::ScanData scan = makeScan(72);
        if (c.divisor) scan.header.SetLong(23100, *c.divisor);
        if (c.factor) scan.header.SetDouble(23101, *c.factor);
        auto reader = openReader(std::move(scan));
        ASSERT_NE(reader, nullptr);
        // Declared after the reader and therefore destroyed before it, so the world's pointer to
        // the reader stays valid for its whole life. Attaching it would have the reader delete a
        // stack object.
        DynamicWorld world(reader.get(), false);
        // Must be set before the header is read, because the flag is looked at during that read.
        world.sensorFilePresent = c.sensorFilePresent;
        // The result tells whether there was a header to read, not whether the encoder came on.
        EXPECT_TRUE(world.InitFromQNSHeader());
        EXPECT_EQ(world.useEncoderDistance, c.encoderOn)
            << "divisor " << c.divisor.value_or(-1) << " factor " << c.factor.value_or(-1)
            << " sensor file " << c.sensorFilePresent;
    }
}

// Reads the header twice with the items taken back in between. Values follow the second read,
// while flags keep what the first one set: item 23001 goes from 1.0 to 0.0, yet ppsSync stays
// true. Whoever needs a flag cleared has to do it before calling again.
TEST(InitFromQNSHeader, SetsFlagsButNeverClearsThem) {
    qnworld::standin::ScanData scan = makeScan(72);
    scan.header.SetLong(23000, 1);
    scan.header.SetLong(23001, 1);
    scan.header.SetLong(23100, 10);
    scan.header.SetDouble(23101, 1.0);
    auto reader = openReader(std::move(scan));
    ASSERT_NE(reader, nullptr);
    DynamicWorld world(reader.get(), false);
    ASSERT_TRUE(world.InitFromQNSHeader());

    reader->header->SetLong(23000, 0);
    reader->header->SetLong(23001, 0);
    reader->header->Remove(23100);
    world.sensorFilePresent = true;
    ASSERT_TRUE(world.InitFromQNSHeader());

    EXPECT_TRUE(world.headerItem23000);
    EXPECT_TRUE(world.ppsSync);
    EXPECT_TRUE(world.useEncoderDistance);
    EXPECT_EQ(world.headerItem23001, 0.0);
    EXPECT_EQ(world.encoderDivisor, 0.0);
}

// The header is read before the sensor position file, so a file beside the
// scan does not switch the encoder distance off again.
TEST_F(DynamicInstall, EncoderStaysOnWithASensorFileBesideTheScan) {
    plugintest::TempDir dir;
    // The name follows from the scan's own name, run1.qns, with the extension replaced. A file
    // with empty lists is enough to count as present.
    plugintest::writeFile(dir.path() / "run1.user.qnpos", "<qn><sensors/><datas/></qn>\n");
    qnworld::standin::ScanData scan = makeScan(72);
    scan.header.SetLong(23100, 200);
    scan.header.SetDouble(23101, 0.5);
    ASSERT_TRUE(install(std::move(scan), dir.file("run1.qns")));

    ASSERT_TRUE(world->sensorFilePresent);
    EXPECT_EQ(QNWideString(world->FileName()), dir.file("run1.user.qnpos"));
    EXPECT_TRUE(world->useEncoderDistance);
}

}  // namespace
