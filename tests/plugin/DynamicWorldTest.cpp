/*
 * Checks the world object apart from its hooks: its identity as a QNBase object, its state after
 * construction, the names of the files beside a scan, and who destroys what. Names are compared
 * both through the class and through the exported functions, so the two ways cannot drift apart.
 * Ownership runs from the reader to the world, from there to the tracks, and from each track to
 * its samples and sync object; counting destructors follow that chain.
 */
#include <gtest/gtest.h>

#include "PluginScan.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/FilesBesideScan.h"
#include "qnworld/plugin/QNWorld.h"
#include "qnworld/qntools/QNConvert.h"
#include "sensors/SensorDataBase.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SyncDataBase.h"

namespace {

using plugintest::makeScan;
using plugintest::openReader;

// Reaches the base class's cname by deriving from it, so the test uses the name QNBase itself
// holds instead of a copied literal.
class BaseName : public QNBase {
public:
    static const char* name() { return cname; }
};

TEST(DynamicWorldIdentity, ClassNameAndKinds) {
    DynamicWorld world(nullptr, false);
    EXPECT_STREQ(world.className(), "DynamicWorld");
    // Compares addresses, not text: both functions must return the same pointer. The next line
    // asks again through a base reference, which is how a holder of attached objects sees the
    // world.
    EXPECT_EQ(world.className(), DynamicWorld::getClassName());
    EXPECT_EQ(static_cast<const QNBase&>(world).className(), DynamicWorld::getClassName());

    struct Case {
        const char* name;
        bool kind;
    };
    // A kind matches on the whole name, case and trailing blanks included, for the class itself
    // and for its base.
    const Case cases[] = {{"DynamicWorld", true},  {BaseName::name(), true},
                          {"dynamicworld", false}, {"DynamicWorld ", false},
                          {"Dynamic", false},      {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(world.isKindOf(c.name), c.kind) << '"' << c.name << '"';
    }
}

TEST(DynamicWorld, ConstructorTouchesNothingAndStartsEmpty) {
    auto reader = openReader(makeScan(72));
    ASSERT_NE(reader, nullptr);
    // The log is asked for on purpose: the flag is stored, but the constructor must not open the
    // stream. Attaching and hooking are left to the install, so building a world has no effect on
    // the reader.
    DynamicWorld world(reader.get(), true);
    EXPECT_EQ(world.reader, reader.get());
    EXPECT_TRUE(world.logEnabled);
    EXPECT_FALSE(world.logStream.is_open());
    EXPECT_TRUE(reader->attachedObjects.empty());
    EXPECT_EQ(reader->lineHook.function, nullptr);
    // The name is an empty string and not null before a sensor file is found, so callers may
    // convert it without a check.
    ASSERT_NE(world.FileName(), nullptr);
    EXPECT_EQ(QNWideString(world.FileName()), u"");
    EXPECT_EQ(world.sampleIndex, -1);
    EXPECT_EQ(world.sampleX, -1000.0f);
    EXPECT_EQ(world.scanTime, -1000.0);
    EXPECT_EQ(world.headerItem23001, 1.0);
}

// The log name is the same rule with ".log"; reached through a subclass.
class NamedWorld : public DynamicWorld {
public:
    // The names are computed from the argument alone, so no reader is needed.
    NamedWorld() : DynamicWorld(nullptr, false) {}
    using DynamicWorld::createLogName;
};

TEST(DynamicWorldNames, SuffixReplacesTheExtensionOfTheLastPathComponent) {
    struct Case {
        QNWideString scan;
        QNWideString sensorFile;
        QNWideString log;
    };
    // Only the last dot after the last separator starts an extension. In D:\scans.old\run1 the dot
    // belongs to the folder and the suffix is appended, while a.b.qns loses just .qns. Both
    // separators count on every platform, even mixed in one path.
    const Case cases[] = {
        {u"D:\\scans\\run1.qns", u"D:\\scans\\run1.user.qnpos", u"D:\\scans\\run1.log"},
        {u"D:\\scans.old\\run1", u"D:\\scans.old\\run1.user.qnpos", u"D:\\scans.old\\run1.log"},
        {u"/data/scans.old/run1", u"/data/scans.old/run1.user.qnpos", u"/data/scans.old/run1.log"},
        {u"/data/scans.old\\run1.qns", u"/data/scans.old\\run1.user.qnpos",
         u"/data/scans.old\\run1.log"},
        {u"run1", u"run1.user.qnpos", u"run1.log"},
        {u"a.b.qns", u"a.b.user.qnpos", u"a.b.log"},
        {u"dir/run1.", u"dir/run1.user.qnpos", u"dir/run1.log"},
        {u"", u".user.qnpos", u".log"},
        {u"D:\\sc\u00e4ns\\l\u00e4uf.qns", u"D:\\sc\u00e4ns\\l\u00e4uf.user.qnpos",
         u"D:\\sc\u00e4ns\\l\u00e4uf.log"},
        // A last component that starts with its dot is all extension; a
        // dot in a folder's name is none, whichever separator follows it.
        {u"dir/.qns", u"dir/.user.qnpos", u"dir/.log"},
        {u"a.b/run1", u"a.b/run1.user.qnpos", u"a.b/run1.log"},
        {u"a.b\\run1", u"a.b\\run1.user.qnpos", u"a.b\\run1.log"},
    };
    NamedWorld world;
    for (const Case& c : cases) {
        // Serves as the failure message and also as the input of the UTF-8 overloads below; the
        // names with umlauts show that both forms agree beyond ASCII.
        const std::string shown = qnsdll::QNConvert::UTF16_to_UTF8(c.scan);
        EXPECT_EQ(world.createSensorFileName(c.scan), c.sensorFile) << shown;
        EXPECT_EQ(world.createLogName(c.scan), c.log) << shown;
        // The exported rule a host names the same files by, in both forms.
        EXPECT_EQ(qnworld::sensorFileName(c.scan), c.sensorFile) << shown;
        EXPECT_EQ(qnworld::logFileName(c.scan), c.log) << shown;
        EXPECT_EQ(qnworld::sensorFileName(shown), qnsdll::QNConvert::UTF16_to_UTF8(c.sensorFile))
            << shown;
        EXPECT_EQ(qnworld::logFileName(shown), qnsdll::QNConvert::UTF16_to_UTF8(c.log)) << shown;
    }
}

// A world, a sample and a sync object that count their own destruction.
class CountedWorld : public DynamicWorld {
public:
    CountedWorld(QNSLinebyline* owner, int& destroyed)
        : DynamicWorld(owner, false), destroyed_(destroyed) {}
    ~CountedWorld() override { ++destroyed_; }

private:
    // Refers to a counter in the test, which must outlive the object; the test therefore declares
    // its counters before the reader.
    int& destroyed_;
};

// The overrides return fixed values, as the test needs nothing but the destructor.
class CountedSample : public SensorDataBase {
public:
    explicit CountedSample(int& destroyed) : destroyed_(destroyed) {}
    ~CountedSample() override { ++destroyed_; }
    std::int32_t getType() const override { return 0; }
    bool readXml(const TiXmlElement*, std::int32_t, std::int32_t) override { return false; }

private:
    int& destroyed_;
};

class CountedSync : public SyncDataBase {
public:
    explicit CountedSync(int& destroyed) : destroyed_(destroyed) {}
    ~CountedSync() override { ++destroyed_; }
    double getTime(QNSLinebyline*) override { return 0.0; }
    double getOffset() override { return 0.0; }

private:
    int& destroyed_;
};

TEST(DynamicWorld, ReaderDestroysTheWorldWithItsTracks) {
    int worlds = 0, samples = 0, syncs = 0;
    auto reader = openReader(makeScan(72));
    ASSERT_NE(reader, nullptr);
    // Attached before the install, the counting world is the one it adopts.
    auto* world = new CountedWorld(reader.get(), worlds);
    ASSERT_TRUE(reader->addObj(world));
    // The install finds the world by class name. CountedWorld does not override className, so it
    // still answers "DynamicWorld" and is adopted instead of a new one being created.
    ASSERT_EQ(DynamicInstall(reader.get(), false), world);
    for (int t = 0; t < 2; ++t) {
        auto* track = new SensorExternBase;
        // Handed to the world before it is filled, so a failed assertion further down leaves no
        // track without an owner.
        world->tracks.push_back(track);
        track->reserveSamples(3);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(track->appendSample(new CountedSample(samples)));
        track->sync = new CountedSync(syncs);
    }

    // From here on the world pointer dangles and only the counters may be read. Two tracks with
    // three samples and one sync object each give 6 and 2; a higher count would mean a double
    // deletion.
    reader.reset();

    EXPECT_EQ(worlds, 1);
    EXPECT_EQ(samples, 6);
    EXPECT_EQ(syncs, 2);
}

TEST(QNWorld, DoesNothing) {
    QNWorld world;
    world.Init("a", "b");
    double x = 1.5, y = -2.5, z = 3.25;
    // The coordinates go in by reference and must come back bit for bit, hence the exact
    // comparisons.
    world.World(4, 5, x, y, z);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2.5);
    EXPECT_EQ(z, 3.25);
    QNWorld other;
    EXPECT_EQ(&(world = other), &world);
}

}  // namespace
