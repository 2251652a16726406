/*
 * Exercises tracks of timed sensor samples and what a scan point gets from them. A reader is first
 * placed on a line and a point, the track's sync object turns that place into a time, the nearest
 * sample in time is looked up, and that sample moves the point or recolours it. The tests start
 * with the bare lookup, go on to a single track, to the samples with their merging and colouring,
 * and to the creation of sync objects, and end with a DynamicWorld running its track list. Tracks
 * own their samples and sync object, so the tests hand over objects made with new and delete a
 * held one before replacing it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "SensorScan.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"
#include "sensors/SyncDataTime.h"

namespace {

// Compares unequal to everything, itself included, so it shows which way a lookup or a time
// comparison falls when no ordering holds.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A track of SensorPosXYZ samples at `times`, sample i shifting x by i.
void fillTrack(SensorExternBase& track, const std::vector<double>& times) {
    // Room has to be made first: appendSample refuses a sample once the capacity is used up.
    track.reserveSamples(static_cast<std::int32_t>(times.size()));
    for (std::size_t i = 0; i < times.size(); ++i) {
        auto* sample = new SensorPosXYZ;
        sample->time = times[i];
        // The shift equals the index, so the change in x tells a test which sample was applied.
        sample->x = static_cast<double>(i);
        // A fatal assertion leaves only this helper; the calling test runs on with a partly filled
        // track.
        ASSERT_TRUE(track.appendSample(sample));
    }
}

// Times 0, 1, ..., n - 1, so a sample's time equals its index; n = 0 gives an empty vector.
std::vector<double> ramp(int n) {
    std::vector<double> times;
    for (int i = 0; i < n; ++i) times.push_back(i);
    return times;
}

// Needs n of at least 2, since element 1 is overwritten. With n = 21 the times are 0, -10, 2, 3,
// ..., 20.
std::vector<double> outOfOrderAt1(int n) {
    std::vector<double> times = ramp(n);
    times[1] = -10.0;
    return times;
}

struct NearestCase {
    const char* name;
    std::vector<double> times;
    double t;
    std::int32_t index;
};

TEST(FindNearest, Table) {
    // Distances decide: for t = 2.4 samples 2 and 3 are 0.4 and 0.6 away, so 2 wins; for t = 2.5
    // both are 0.5 away and the later wins. The out-of-order rows fix how the search walks, not
    // the true nearest: with {0, 5, 1, 9} and t = 1.0 the distances start 1, 4, so the scan stops
    // at 0 although sample 2 matches exactly.
    const NearestCase cases[] = {
        {"one sample, before", {5.0}, -100.0, 0},
        {"one sample, after", {5.0}, 100.0, 0},
        {"halfway between two", {0.0, 2.0}, 1.0, 1},
        {"nearer to the lower", {0.0, 1.0, 2.0, 3.0}, 2.4, 2},
        {"halfway goes to the later", {0.0, 1.0, 2.0, 3.0}, 2.5, 3},
        {"before all", {0.0, 1.0, 2.0, 3.0}, -5.0, 0},
        {"after all", {0.0, 1.0, 2.0, 3.0}, 99.0, 3},
        {"duplicates: scan passes the equal distance", {1, 1, 5, 6, 7}, 1.0, 1},
        {"duplicates: exact match at the first midpoint", {0, 1, 1, 2}, 1.0, 1},
        {"NaN gives the last", {0.0, 1.0, 2.0, 3.0}, kNaN, 3},
        {"NaN on a long track gives the last", ramp(50), kNaN, 49},
        // Sample 1 out of order: a scan from 0 stops there at once, so the
        // result shows whether a bisection step came first.
        {"21 samples: one bisection step, then the scan", outOfOrderAt1(21), 15.2, 15},
        {"20 samples: straight to the scan", outOfOrderAt1(20), 15.2, 0},
        {"long track, halfway", ramp(1000), 700.5, 701},
        {"out of order: first local minimum", {0, 5, 1, 9}, 1.0, 0},
    };
    for (const NearestCase& c : cases) {
        SensorExternBase track;
        fillTrack(track, c.times);
        // The last index is passed before the first one; both ends are inclusive, so a single
        // sample gives the range 0 to 0.
        EXPECT_EQ(track.findNearest(c.t, track.sampleCount - 1, 0), c.index) << c.name;
    }
}

// A scan whose lines are 1 s apart, 2 points each (the second at +0.5 s),
// and a track on it with clock sync (offset 0).
struct TimedTrack {
    // The sync object is made from the reader, which therefore has to exist before the body runs.
    // Samples are left to each test, so an empty track can be tested too.
    TimedTrack()
        : reader(sensortest::openReader(sensortest::timedScan({0, 1000, 2000, 3000}, 2).build())) {
        track.setSync("time", reader.get(), 0, 0, 0.0, false);
    }
    // Line first, then the point within it: the point time depends on both. A failed assertion
    // returns from here only, not from the test.
    void moveTo(std::int32_t line, std::int32_t pixel) {
        ASSERT_EQ(reader->SkipTo(line, false), line);
        ASSERT_TRUE(reader->Set(pixel, 0));
    }
    // Declared before the track, so it is built first and destroyed last; the track's sync object
    // was given this pointer.
    std::unique_ptr<QNSLinebyline> reader;
    SensorExternBase track;
};

// Samples 2 and 3 are both 0.5 s from t = 2.5, and the later one shifts x from 10 to 13. The time
// and index used stay readable in the track afterwards.
TEST(Evaluate, AppliesNearestSampleAndRecordsTime) {
    TimedTrack f;
    fillTrack(f.track, {0.0, 1.0, 2.0, 3.0});
    f.moveTo(2, 1);  // t = 2.5: halfway, the later sample
    double x = 10, y = 20, z = 30;
    EXPECT_TRUE(f.track.evaluate(f.reader.get(), x, y, z));
    EXPECT_DOUBLE_EQ(f.track.currentTime, 2.5);
    EXPECT_EQ(f.track.currentIndex, 3);
    EXPECT_DOUBLE_EQ(x, 13.0);
    EXPECT_DOUBLE_EQ(y, 20.0);
}

TEST(Evaluate, TracksThatDoNothing) {
    struct Case {
        const char* name;
        bool use;
        bool withSync;
        bool withSamples;
        double expectedTime;
        std::int32_t expectedIndex;
    };
    // The expected values show how far evaluation gets. A track that is off or has no sync object
    // keeps its initial time 0.0 and the index set below. An empty track still records the point
    // time 1.0, then drops the index to -1.
    const Case cases[] = {
        {"not in use", false, true, true, 0.0, 1},
        {"no sync object", true, false, true, 0.0, 1},
        {"empty track", true, true, false, 1.0, -1},
    };
    for (const Case& c : cases) {
        TimedTrack f;
        if (!c.withSync) {
            delete f.track.sync;
            // The track still holds the pointer after the delete, so it has to be cleared before
            // the track is used or destroyed.
            f.track.sync = nullptr;
        }
        f.track.use = c.use;
        if (c.withSamples) fillTrack(f.track, {0.0, 1.0});
        f.moveTo(1, 0);
        f.track.currentIndex = 1;  // left from an earlier lookup
        double x = 1, y = 2, z = 3;
        f.track.evaluate(f.reader.get(), x, y, z);
        EXPECT_EQ(x, 1.0) << c.name;
        EXPECT_EQ(y, 2.0) << c.name;
        EXPECT_EQ(z, 3.0) << c.name;
        EXPECT_EQ(f.track.currentTime, c.expectedTime) << c.name;
        EXPECT_EQ(f.track.currentIndex, c.expectedIndex) << c.name;
    }
}

TEST(Evaluate, PointTimeOfMinusOneKeepsThePreviousIndex) {
    // -1.0 is a special point time: it is recorded, but the lookup is skipped and the sample
    // chosen before is applied again. The sample times are picked to tell the two apart: a lookup
    // at -1.0 would take sample 1 (0.5 s away) over sample 2 (1 s away) and give x = 1 instead of
    // 2.
    TimedTrack f;
    fillTrack(f.track, {-3.0, -1.5, 0.0, 5.0});
    // The scan time 1.0 of line 1 minus an offset of 2 s gives exactly -1.0.
    static_cast<SyncDataTime*>(f.track.sync)->timeOffset = -2.0;
    // Scan time 3.0 with the offset -2.0 is 1.0; the samples are 4, 2.5, 1 and 4 s away, so this
    // sets index 2 for the second point to keep.
    f.moveTo(3, 0);  // t = 1.0: index 2
    double x = 0, y = 0, z = 0;
    f.track.evaluate(f.reader.get(), x, y, z);
    ASSERT_EQ(f.track.currentIndex, 2);
    f.moveTo(1, 0);  // t = -1.0: no lookup
    x = 0;
    f.track.evaluate(f.reader.get(), x, y, z);
    EXPECT_EQ(f.track.currentTime, -1.0);
    EXPECT_EQ(f.track.currentIndex, 2);
    EXPECT_EQ(x, 2.0);
}

// A time base of another class than SyncDataTime: the track must ask it
// through its own getTime.
class FixedSync : public SyncDataBase {
public:
    explicit FixedSync(double time) : time_(time) {}
    double getTime(QNSLinebyline*) override { return time_; }
    double getOffset() override { return 0.0; }

private:
    double time_;
};

TEST(Evaluate, EveryTimeBaseIsAskedForItsOwnTime) {
    // The kinds of time base alternate, so a track that went on treating a new object as the class
    // of the one before would fail at the next step.
    TimedTrack f;
    fillTrack(f.track, {0.0, 1.0, 2.0, 3.0});
    // Time bases put in one after the other, the reader on line 1 (scan
    // time 1.0) for each point.
    struct Step {
        const char* name;
        // A factory rather than an object: each time base is made only when its turn comes, and
        // the track then owns it.
        std::function<SyncDataBase*()> make;
        double time;
    };
    // A start time of -10 s gives the offset +10 s, so the third step expects 1.0 + 10 = 11.0.
    // That lies past the last sample, which is then the nearest.
    const Step steps[] = {
        {"clock time base", [&] { return new SyncDataTime(f.reader.get(), 0, 0, 0.0, false); },
         1.0},
        {"another class", [] { return new FixedSync(2.75); }, 2.75},
        {"clock time base with an offset",
         [&] { return new SyncDataTime(f.reader.get(), 0, 0, -10.0, false); }, 11.0},
        {"another class again", [] { return new FixedSync(0.25); }, 0.25},
    };
    for (const Step& step : steps) {
        // Made before the old one is deleted, so the two are alive together and must have
        // different addresses; a track that noticed changes by pointer alone could not be fooled
        // by a reused address.
        SyncDataBase* made = step.make();
        delete f.track.sync;
        f.track.sync = made;
        f.moveTo(1, 0);
        double x = 0, y = 0, z = 0;
        f.track.evaluate(f.reader.get(), x, y, z);
        EXPECT_EQ(f.track.currentTime, step.time) << step.name;
        const std::int32_t nearest = f.track.findNearest(step.time, 3, 0);
        EXPECT_EQ(f.track.currentIndex, nearest) << step.name;
        // Sample i shifts x by i, so x starting at 0 must end up equal to the index.
        EXPECT_EQ(x, static_cast<double>(nearest)) << step.name;
    }
}

// A scan time base's point time, inline and through the virtual call, for
// every point of lines whose stamps make inexact steps.
TEST(Evaluate, InlinePointTimeIsTheVirtualTime) {
    // The stamps come within 295 of the largest 32-bit value and then drop to 333, and seven
    // points divide each line into fractions that are not exact in binary. Any difference in the
    // order of the arithmetic between the two paths can then show in the last bits.
    const auto reader = sensortest::openReader(
        sensortest::timedScan({7, 1010, 2013, 4294967000u, 333, 1000}, 7).build());
    SyncDataTime sync(reader.get(), 1, 2, 3.3, false);
    // Calling through the base reference asks for the time the way a track does that knows only
    // SyncDataBase.
    SyncDataBase& base = sync;
    for (std::int32_t line = 0; line < reader->Lines(); ++line) {
        ASSERT_EQ(reader->SkipTo(line, false), line);
        for (std::int32_t pixel = 0; pixel < reader->Pixel(); ++pixel) {
            ASSERT_TRUE(reader->Set(pixel, 0));
            const double inlined = sync.pointTime(*reader);
            // Exact equality on purpose: a tolerance would hide a rounding difference that could
            // tip a halfway point to another sample.
            EXPECT_EQ(base.getTime(reader.get()), inlined) << line << "/" << pixel;
        }
    }
}

// Combined samples apply inline; a track that holds samples of other
// classes, or gets one put in, must apply each by its own class.
TEST(Evaluate, SamplesApplyByTheirOwnClass) {
    TimedTrack f;
    f.track.reserveSamples(3);
    for (int i = 0; i < 3; ++i) {
        auto* m = new SensorDataMatrix;
        m->time = i;
        m->transform.x = 10.0 * (i + 1);
        // Comes after the write to x, so that the transform takes up the new translation.
        m->transform.CalcTR();
        m->show = true;
        m->flagState = 1;
        ASSERT_TRUE(f.track.appendSample(m));
    }
    const auto point = [&](std::int32_t line) {
        f.moveTo(line, 0);
        double x = 1, y = 2, z = 3;
        f.track.evaluate(f.reader.get(), x, y, z);
        QNrgb rgb{200, 100, 50};
        f.track.evaluateColour(f.reader.get(), rgb);
        return std::pair<double, int>(x, rgb.green);
    };
    EXPECT_EQ(point(1), std::make_pair(21.0, 0));
    EXPECT_TRUE(f.track.matrixSamples());

    // Sample 1 becomes a flag sample (not flagged), sample 2 a position.
    delete f.track.samples[1];
    auto* flag = new SensorFlag;
    flag->time = 1.0;
    flag->flag = 0;
    f.track.samples[1] = flag;
    delete f.track.samples[2];
    auto* position = new SensorPosXYZ;
    position->time = 2.0;
    position->x = 0.5;
    f.track.samples[2] = position;
    // Writing to the slots bypasses appendSample, so the track has to be told before the next
    // lookup. From then on it no longer counts as holding combined samples only.
    f.track.samplesChanged();
    EXPECT_FALSE(f.track.matrixSamples());

    EXPECT_EQ(point(1), std::make_pair(1.0, 100)) << "a flag sample moves nothing";
    EXPECT_EQ(point(2), std::make_pair(1.5, 100)) << "a position sample only shifts";
    EXPECT_EQ(point(0), std::make_pair(11.0, 0)) << "the combined sample left";
    EXPECT_FALSE(f.track.matrixSamples());
}

TEST(Samples, AngleTransformRowsAndPositionOffsets) {
    SensorAngleAbs angle;
    angle.angle = 0.5;
    const double c = std::cos(0.5), s = std::sin(0.5);
    // Row by row, this turns (x, y) into (c*x + s*y, -s*x + c*y), so the point (1, 0) goes to (c,
    // -s). The transform is filled by hand because it, not the angle field, moves the point.
    const double rows[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    angle.transform.SetTRMatrix4x4(rows);
    double x = 1, y = 0, z = 4;
    angle.applyToPoint(x, y, z);
    EXPECT_NEAR(x, c, 1e-15);
    EXPECT_NEAR(y, -s, 1e-15);
    EXPECT_EQ(z, 4.0);
    EXPECT_DOUBLE_EQ(angle.radians(), 0.5);
    // Unit 4 marks the angle as degrees, so 90 becomes pi/2; with the default unit the 0.5 above
    // came back unchanged.
    angle.unit = 4;
    angle.angle = 90;
    EXPECT_DOUBLE_EQ(angle.radians(), M_PI / 2);

    SensorPosXYZ pos;
    pos.x = 1.5;
    pos.y = -2;
    pos.z = 0.25;
    x = 1, y = 1, z = 1;
    pos.applyToPoint(x, y, z);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, -1.0);
    EXPECT_EQ(z, 1.25);
}

TEST(Merge, TimeRule) {
    struct Case {
        const char* name;
        double combinedTime;
        double sourceTime;
        bool merged;
        double timeAfter;
    };
    // A combined time of -1.0 counts as unset and accepts the source's time; after that only an
    // exactly equal time merges. A refusal must leave everything alone: the time, posX at its
    // unset marker -1000, and the identity transform.
    const Case cases[] = {
        {"unset takes the source's time", -1.0, 4.5, true, 4.5},
        {"equal time merges", 4.5, 4.5, true, 4.5},
        {"different time refuses", 4.5, 4.75, false, 4.5},
        {"NaN source never equal", 4.5, kNaN, false, 4.5},
    };
    for (const Case& c : cases) {
        SensorDataMatrix combined;
        combined.time = c.combinedTime;
        SensorPosXYZ pos;
        pos.time = c.sourceTime;
        pos.x = 7;
        EXPECT_EQ(combined.merge(pos), c.merged) << c.name;
        EXPECT_EQ(combined.time, c.timeAfter) << c.name;
        EXPECT_EQ(combined.posX, c.merged ? 7.0f : -1000.0f) << c.name;
        double m[16];
        combined.transform.GetTRMatrix4x4(m);
        // Element 3 is the x translation: the matrix is stored by rows with the translation in the
        // last column.
        EXPECT_EQ(m[3], c.merged ? 7.0 : 0.0) << c.name;
    }
}

TEST(Merge, AngleThenPositionKeepsRotationAndTakesTranslation) {
    SensorAngleAbs angle;
    angle.time = 1.0;
    angle.angle = 0.3;
    SensorPosXYZ pos;
    pos.time = 1.0;
    pos.x = 1;
    pos.y = 2;
    pos.z = 3;
    SensorDataMatrix combined;
    // The first merge takes over the time 1.0, so the position must carry the same time to be
    // accepted.
    ASSERT_TRUE(combined.merge(angle));
    ASSERT_TRUE(combined.merge(pos));
    EXPECT_FLOAT_EQ(combined.angleZ, 0.3f);
    EXPECT_EQ(combined.posX, 1.0f);
    EXPECT_EQ(combined.posZ, 3.0f);
    double m[16];
    combined.transform.GetTRMatrix4x4(m);
    const double c = std::cos(0.3), s = std::sin(0.3);
    // The rotation rows of the angle with the position in the last column. The translation is
    // added after the turn and is not itself rotated.
    const double expected[16] = {c, s, 0, 1, -s, c, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-12) << i;

    // And in the other order: SetRotate keeps the translation in this host.
    SensorDataMatrix other;
    ASSERT_TRUE(other.merge(pos));
    ASSERT_TRUE(other.merge(angle));
    other.transform.GetTRMatrix4x4(m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-12) << i;
}

TEST(Merge, DegreeAngleTurnsLikeTheSamplesOwnTransform) {
    // Unit 4 is degrees, the other two are read as radians. The angle is 30 degrees each time,
    // written as 30 or as about 0.5236, so all three turns agree.
    for (const std::int32_t unit : {4, 5, 0}) {
        SensorAngleAbs angle;
        angle.time = 2.0;
        angle.angle = unit == 4 ? 30.0 : 30.0 * M_PI / 180;
        angle.unit = unit;
        const double theta = angle.radians();
        const double rows[16] = {std::cos(theta),
                                 std::sin(theta),
                                 0,
                                 0,
                                 -std::sin(theta),
                                 std::cos(theta),
                                 0,
                                 0,
                                 0,
                                 0,
                                 1,
                                 0,
                                 0,
                                 0,
                                 0,
                                 1};
        angle.transform.SetTRMatrix4x4(rows);
        SensorDataMatrix combined;
        ASSERT_TRUE(combined.merge(angle));
        // The same point goes through the angle sample's own transform and through the merged one;
        // x and y are both non-zero, so a turn in the wrong direction cannot pass.
        double ax = 3, ay = -1, az = 2, bx = 3, by = -1, bz = 2;
        angle.applyToPoint(ax, ay, az);
        combined.applyToPoint(bx, by, bz);
        EXPECT_NEAR(ax, bx, 1e-12) << unit;
        EXPECT_NEAR(ay, by, 1e-12) << unit;
        EXPECT_NEAR(az, bz, 1e-12) << unit;
        // angleZ keeps the angle in the sample's own unit, not in radians: for unit 4 it holds 30,
        // while the transform is built from the converted value.
        EXPECT_FLOAT_EQ(combined.angleZ, static_cast<float>(angle.angle)) << unit;
    }
}

TEST(Merge, FlagAndMatrixSources) {
    SensorFlag flag;
    flag.time = 3.0;
    flag.flag = 1;
    SensorDataMatrix combined;
    ASSERT_TRUE(combined.merge(flag));
    EXPECT_EQ(combined.flagState, 1);
    // Merging a flag does not set show, and a combined sample recolours only when both are set.
    EXPECT_FALSE(combined.show);

    // A SensorDataMatrix source sets only the time.
    SensorDataMatrix source;
    // Every value given here differs from the target's defaults, so anything copied besides the
    // time would show below.
    source.time = 8.0;
    source.flagState = 1;
    source.posX = 5;
    source.transform.SetRotate(0, 0, 1, 1.0);
    SensorDataMatrix target;
    ASSERT_TRUE(target.merge(source));
    EXPECT_EQ(target.time, 8.0);
    EXPECT_EQ(target.flagState, 0);
    EXPECT_EQ(target.posX, -1000.0f);
    double m[16];
    target.transform.GetTRMatrix4x4(m);
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[1], 0.0);
}

TEST(Merge, HugeValuesSaturateInSinglePrecision) {
    SensorPosXYZ pos;
    // Far beyond the float range of about 3.4e38, so the narrowed copies become infinities with
    // the sign kept, and NaN stays NaN. The merge still succeeds.
    pos.x = 1e300;
    pos.y = -1e300;
    pos.z = kNaN;
    SensorDataMatrix combined;
    ASSERT_TRUE(combined.merge(pos));
    EXPECT_TRUE(std::isinf(combined.posX) && combined.posX > 0);
    EXPECT_TRUE(std::isinf(combined.posY) && combined.posY < 0);
    EXPECT_TRUE(std::isnan(combined.posZ));
}

TEST(Colour, FlagColouring) {
    struct Case {
        const char* name;
        std::unique_ptr<SensorDataBase> sample;
        QNrgb expected;
    };
    auto matrix = [](bool show, std::int32_t state) {
        auto m = std::make_unique<SensorDataMatrix>();
        m->show = show;
        m->flagState = state;
        return m;
    };
    auto flag = [](std::int32_t value, bool show) {
        auto f = std::make_unique<SensorFlag>();
        f->flag = value;
        f->show = show;
        return f;
    };
    // Flagged points keep red and lose green and blue. A combined sample needs show and flagState
    // 1 for that; a flag sample looks only at its flag, where both 0 and the unset -1 leave the
    // colour alone.
    Case cases[] = {
        {"combined, flagged and shown", matrix(true, 1), {200, 0, 0}},
        {"combined, flagged, not shown", matrix(false, 1), {200, 100, 50}},
        {"combined, shown, not flagged", matrix(true, 0), {200, 100, 50}},
        {"flag 1 ignores show", flag(1, false), {200, 0, 0}},
        {"flag 0", flag(0, true), {200, 100, 50}},
        {"flag unset", flag(-1, true), {200, 100, 50}},
        {"position sample", std::make_unique<SensorPosXYZ>(), {200, 100, 50}},
    };
    for (Case& c : cases) {
        QNrgb rgb{200, 100, 50};
        // True even when nothing is recoloured, so the result does not say whether the colour
        // changed.
        EXPECT_TRUE(c.sample->applyToColour(rgb)) << c.name;
        EXPECT_EQ(rgb.red, c.expected.red) << c.name;
        EXPECT_EQ(rgb.green, c.expected.green) << c.name;
        EXPECT_EQ(rgb.blue, c.expected.blue) << c.name;
    }
}

TEST(Colour, ScalesTruncateAndSaturate) {
    QNrgb rgb{200, 101, 9};
    // Worked per channel: 200 * 2 = 400 is held at 255, 101 * 0.5 = 50.5 drops its fraction to 50,
    // and 9 * -1 is held at 0.
    qnworld::scaleColour(rgb, 2.0, 0.5, -1.0);
    EXPECT_EQ(rgb.red, 255);
    EXPECT_EQ(rgb.green, 50);
    EXPECT_EQ(rgb.blue, 0);
}

TEST(Sync, CreateSyncAndSetSync) {
    auto scan = sensortest::timedScan({0, 100}, 2).build();
    // Puts the scan's start at 60 s. Offsets below are this start minus the given sync time: 60 -
    // 10 = 50, and 60 - 0 = 60.
    scan.header.SetLong(11334, 1);
    auto reader = sensortest::openReader(std::move(scan));
    ASSERT_NE(reader, nullptr);
    // Only the exact name "time" makes a sync object: another case, a trailing blank, a prefix or
    // an empty name does not, though the name is stored all the same.
    for (const char* name : {"Time", "time ", "tim", "", "clock"}) {
        // A fresh track each time, because an unknown name would keep a sync object already there
        // and the null check would mean nothing.
        SensorExternBase track;
        track.setSync(name, reader.get(), 0, 0, 0.0, false);
        EXPECT_EQ(track.sync, nullptr) << '"' << name << '"';
        EXPECT_EQ(track.syncOffset, 0.0) << name;
        EXPECT_EQ(track.syncName, name);
    }
    SensorExternBase track;
    track.setSync("time", reader.get(), 0, 0, 10.0, false);
    ASSERT_NE(track.sync, nullptr);
    EXPECT_DOUBLE_EQ(track.syncOffset, 50.0);
    EXPECT_EQ(track.syncSeconds, 10.0);
    // Another kind keeps the sync object and stores its offset again.
    SyncDataBase* first = track.sync;
    // The new hours are stored, but the offset stays 50 because it comes from the kept object, not
    // from the arguments.
    track.setSync("gps", reader.get(), 3, 4, 5.0, false);
    EXPECT_EQ(track.sync, first);
    EXPECT_DOUBLE_EQ(track.syncOffset, 50.0);
    EXPECT_EQ(track.syncHours, 3);
    // "time" again replaces it (the first is deleted: checked under ASan).
    createSync(&track, "time", reader.get(), 0, 0, 0.0, false);
    EXPECT_NE(track.sync, nullptr);
    EXPECT_DOUBLE_EQ(track.sync->getOffset(), 60.0);
}

TEST(Track, ReserveAndAppendStayWithinTheRoom) {
    // appendSample takes ownership whether it succeeds or not, so a caller must not use or delete
    // a refused sample. Reserving again discards the samples held, and a reserve of 0 leaves a
    // null array.
    SensorExternBase track;
    track.reserveSamples(2);
    EXPECT_EQ(track.sampleCapacity, 2);
    EXPECT_TRUE(track.appendSample(new SensorFlag));
    EXPECT_TRUE(track.appendSample(new SensorFlag));
    EXPECT_FALSE(track.appendSample(new SensorFlag));  // deleted, not stored
    EXPECT_EQ(track.sampleCount, 2);
    track.reserveSamples(0);
    EXPECT_EQ(track.samples, nullptr);
    EXPECT_EQ(track.sampleCount, 0);
    EXPECT_EQ(track.sampleCapacity, 0);
}

// DynamicWorld's per-point operations over a hand-made combined track.
struct WorldFixture {
    WorldFixture()
        : reader(sensortest::openReader(sensortest::timedScan({0, 1000, 2000}, 2).build())),
          world(reader.get(), false) {
        auto* track = new SensorExternBase;
        world.tracks.push_back(track);
        track->setSync("time", reader.get(), 0, 0, -10.0, false);  // offset +10 s
        // Set by hand here. The world subtracts it from the track's time to report scanTime, so a
        // point at track time 12 is reported as scan time 2.
        world.trackSyncOffset = track->syncOffset;
        track->reserveSamples(3);
        for (int i = 0; i < 3; ++i) {
            auto* m = new SensorDataMatrix;
            // With the offset of 10 s, sample i falls exactly on the first point of line i.
            m->time = 10.0 + i;
            m->transform.x = i + 1;
            m->transform.CalcTR();
            m->posX = static_cast<float>(i + 1);
            // Sample 1 keeps the unset marker in angleZ; samples 0 and 2 get 0.0 and 1.0. Only the
            // field is set, the transform is not turned.
            if (i != 1) m->angleZ = 0.5f * i;
            m->flagState = i == 2 ? 1 : 0;
            m->show = true;
            track->appendSample(m);
        }
    }
    // Valid only while the world has a track; it stays the first one when a test adds more.
    SensorExternBase& track() { return *world.tracks.front(); }
    // Must stay before the world: members are built in this order, and the world's initialiser
    // uses the reader.
    std::unique_ptr<QNSLinebyline> reader;
    DynamicWorld world;
};

TEST(SensorData, RecordsTheSampleThatApplied) {
    WorldFixture f;
    // Recording has to be switched on; without it the point is still moved but the members keep
    // their initial values.
    f.world.recordSample = true;
    ASSERT_EQ(f.reader->SkipTo(2, false), 2);
    ASSERT_TRUE(f.reader->Set(0, 0));
    double x = 0, y = 0, z = 0;
    f.world.sensorData(f.reader.get(), x, y, z);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(f.world.sampleIndex, 2);
    EXPECT_DOUBLE_EQ(f.world.scanTime, 2.0);
    EXPECT_EQ(f.world.sampleTime, 12.0);
    EXPECT_EQ(f.world.sampleX, 3.0f);
    EXPECT_EQ(f.world.sampleAngle, 1.0f);
    EXPECT_EQ(f.world.sampleY, -1000.0f);  // never merged: kept
    EXPECT_EQ(f.world.sampleMatrix[3], 3.0);
    // Still 1 although sampleAngle is 1.0: the matrix is the sample's transform, which the fixture
    // only shifted.
    EXPECT_EQ(f.world.sampleMatrix[0], 1.0);

    // Sample 1 has no angle: sampleAngle keeps the previous value.
    ASSERT_EQ(f.reader->SkipTo(1, false), 1);
    ASSERT_TRUE(f.reader->Set(0, 0));
    f.world.sensorData(f.reader.get(), x, y, z);
    EXPECT_EQ(f.world.sampleIndex, 1);
    EXPECT_EQ(f.world.sampleX, 2.0f);
    EXPECT_EQ(f.world.sampleAngle, 1.0f);
    EXPECT_EQ(f.world.sampleTime, 11.0);
}

TEST(SensorData, WithoutCurrentSampleOnlyTimeAndIndexAreRecorded) {
    WorldFixture f;
    f.world.recordSample = true;
    f.track().freeSamples();
    f.track().reserveSamples(1);
    ASSERT_EQ(f.reader->SkipTo(1, false), 1);
    ASSERT_TRUE(f.reader->Set(1, 0));
    double x = 0, y = 0, z = 0;
    f.world.sensorData(f.reader.get(), x, y, z);
    EXPECT_EQ(f.world.sampleIndex, -1);
    EXPECT_DOUBLE_EQ(f.world.scanTime, 1.5);
    EXPECT_EQ(f.world.sampleTime, -1000.0);
    EXPECT_EQ(f.world.sampleX, -1000.0f);
    EXPECT_EQ(f.world.sampleMatrix[0], 0.0);
}

TEST(SensorData, RecordingOffLeavesTheMembers) {
    WorldFixture f;
    ASSERT_EQ(f.reader->SkipTo(0, false), 0);
    ASSERT_TRUE(f.reader->Set(0, 0));
    double x = 0, y = 0, z = 0;
    f.world.sensorData(f.reader.get(), x, y, z);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(f.world.sampleIndex, -1);
    EXPECT_EQ(f.world.scanTime, -1000.0);
}

TEST(SensorData, TracksApplyInListOrderAndTheLastOneIsRecorded) {
    WorldFixture f;
    f.world.recordSample = true;
    auto* turn = new SensorExternBase;
    f.world.tracks.push_back(turn);
    turn->setSync("time", f.reader.get(), 0, 0, 0.0, false);  // offset 0
    turn->reserveSamples(1);
    auto* quarter = new SensorAngleAbs;
    quarter->time = 0.0;
    // A quarter turn taking (x, y) to (y, -x). The first track moves the origin to (1, 0), which
    // this sends to (0, -1); in the opposite order the result would be (1, 0).
    const double rows[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    quarter->transform.SetTRMatrix4x4(rows);
    turn->appendSample(quarter);

    ASSERT_EQ(f.reader->SkipTo(0, false), 0);
    ASSERT_TRUE(f.reader->Set(0, 0));
    double x = 0, y = 0, z = 0;
    f.world.sensorData(f.reader.get(), x, y, z);
    // Shifted by the first track, then turned by the second.
    EXPECT_NEAR(x, 0.0, 1e-15);
    EXPECT_NEAR(y, -1.0, 1e-15);
    EXPECT_EQ(z, 0.0);
    // Time and index come from the last track; the sample values from the
    // last combined sample met.
    EXPECT_EQ(f.world.sampleIndex, 0);
    // The second track has offset 0, so its time is 0, and the world's single offset of 10 is
    // subtracted from it all the same.
    EXPECT_DOUBLE_EQ(f.world.scanTime, -10.0);
    EXPECT_EQ(f.world.sampleX, 1.0f);
    EXPECT_EQ(f.world.sampleTime, 10.0);
}

TEST(SensorData, RecordingCopiesNaNAndSkipsOnlyTheUnsetMarker) {
    WorldFixture f;
    f.world.recordSample = true;
    // Values other than the initial ones, so that both an overwrite and a wrongly skipped copy can
    // be seen.
    f.world.sampleY = 4.0f;
    f.world.sampleZ = 5.0f;
    auto* sample = static_cast<SensorDataMatrix*>(f.track().samples[0]);
    sample->posY = std::numeric_limits<float>::quiet_NaN();
    // Close to the marker -1000 but not equal to it: only the exact value means unset, so this is
    // recorded like any other.
    sample->posZ = -999.0f;
    ASSERT_EQ(f.reader->SkipTo(0, false), 0);
    ASSERT_TRUE(f.reader->Set(0, 0));
    double x = 0, y = 0, z = 0;
    f.world.sensorData(f.reader.get(), x, y, z);
    EXPECT_TRUE(std::isnan(f.world.sampleY));
    EXPECT_EQ(f.world.sampleZ, -999.0f);
    EXPECT_EQ(f.world.sampleAngle, 0.0f);
}

TEST(SensorRGB, EmptyTrackDropsTheIndexAndMinusOneKeepsIt) {
    WorldFixture f;
    ASSERT_EQ(f.reader->SkipTo(0, false), 0);
    ASSERT_TRUE(f.reader->Set(0, 0));

    // Point time exactly -1.0: no lookup, the flagged sample 2 chosen
    // before still applies (a lookup would take sample 0, not flagged).
    static_cast<SyncDataTime*>(f.track().sync)->timeOffset = -1.0;
    f.track().currentIndex = 2;
    QNrgb rgb{200, 100, 50};
    f.world.sensorRGB(f.reader.get(), rgb);
    EXPECT_EQ(f.track().currentIndex, 2);
    EXPECT_EQ(rgb.green, 0);

    f.track().freeSamples();
    rgb = QNrgb{200, 100, 50};
    // Moves the point time away from -1.0, so that a lookup takes place and finds the track empty.
    static_cast<SyncDataTime*>(f.track().sync)->timeOffset = 10.0;
    f.world.sensorRGB(f.reader.get(), rgb);
    EXPECT_EQ(f.track().currentIndex, -1);
    EXPECT_EQ(rgb.green, 100);
}

TEST(SensorRGB, TrackWithoutSyncObjectIsPassedOver) {
    WorldFixture f;
    delete f.track().sync;
    f.track().sync = nullptr;
    // If the track were not passed over, this index would paint the point red.
    f.track().currentIndex = 2;  // the flagged sample, left from an earlier lookup
    ASSERT_EQ(f.reader->SkipTo(0, false), 0);
    ASSERT_TRUE(f.reader->Set(0, 0));
    QNrgb rgb{200, 100, 50};
    f.world.sensorRGB(f.reader.get(), rgb);
    EXPECT_EQ(rgb.green, 100);
    EXPECT_EQ(rgb.blue, 50);
    EXPECT_EQ(f.track().currentIndex, 2);
}

TEST(SensorRGB, FlaggedShownSampleRecolours) {
    WorldFixture f;
    struct Case {
        std::int32_t line;
        bool use;
        QNrgb expected;
    };
    // One fixture serves all rows, so each starts with the index the row before left. The last row
    // repeats the flagged line with the track switched off and must show no recolouring.
    const Case cases[] = {
        {2, true, {200, 0, 0}},
        {1, true, {200, 100, 50}},
        {2, false, {200, 100, 50}},
    };
    for (const Case& c : cases) {
        f.track().use = c.use;
        ASSERT_EQ(f.reader->SkipTo(c.line, false), c.line);
        ASSERT_TRUE(f.reader->Set(0, 0));
        QNrgb rgb{200, 100, 50};
        const double timeBefore = f.track().currentTime;
        f.world.sensorRGB(f.reader.get(), rgb);
        EXPECT_EQ(rgb.red, c.expected.red) << c.line << c.use;
        EXPECT_EQ(rgb.green, c.expected.green) << c.line << c.use;
        EXPECT_EQ(rgb.blue, c.expected.blue) << c.line << c.use;
        // The colour pass chooses a sample but leaves the recorded time alone; that belongs to the
        // position pass.
        EXPECT_EQ(f.track().currentTime, timeBefore);
        if (c.use) {
            // Sample i sits on line i, so the index found equals the line number; it is checked
            // only where the track is in use.
            EXPECT_EQ(f.track().currentIndex, c.line);
        }
    }
}

}  // namespace
