// Result codes, state left behind and the edge cases of registerLevel::init.
#include "qnworld/level/registerLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qnworld/qnmath/qnmath.h"

namespace {

using qnworld::registerLevel;

constexpr double kDeg = 0.017453292519943295;

using M16 = std::array<double, 16>;

// The 16 values are row-major: the tests read element (i, j) of the rotation at index 4 * i + j,
// and the translation sits at 3, 7 and 11.
M16 matrixOf(const registerLevel& l) {
    M16 m;
    l.levelTransform.GetTRMatrix4x4(m.data());
    return m;
}

// Everything init may change.
struct Snapshot {
    M16 transform;
    // The order matters to the tests: 0 to 2 are the angles, 3 to 5 the reserved values, 6 to 14
    // the inclination and 15 to 17 the mean axis. Comparisons that start at begin() + 15 look at
    // the mean axis alone, so a new entry must not move it.
    std::array<double, 18> doubles;

    explicit Snapshot(const registerLevel& l) : transform(matrixOf(l)) {
        const std::array<double, 18> d = {l.roll,
                                          l.pitch,
                                          l.yaw,
                                          l.reserved[0],
                                          l.reserved[1],
                                          l.reserved[2],
                                          l.inclination[0][0],
                                          l.inclination[0][1],
                                          l.inclination[0][2],
                                          l.inclination[1][0],
                                          l.inclination[1][1],
                                          l.inclination[1][2],
                                          l.inclination[2][0],
                                          l.inclination[2][1],
                                          l.inclination[2][2],
                                          l.meanAxis.x,
                                          l.meanAxis.y,
                                          l.meanAxis.z};
        doubles = d;
    }
};

using Items = std::vector<std::pair<int, double>>;

// Only the listed items are written. An item left out stays absent, which init treats differently
// from a zero for item 22220.
QNSHeader makeHeader(int item1, const Items& items) {
    QNSHeader h;
    h.SetLong(1, item1);
    for (const auto& [id, v] : items) h.SetDouble(id, v);
    return h;
}

// Sets as init reads them, before correction.
std::array<std::array<double, 3>, 3> setsAsRead(const QNSHeader& h) {
    // Indexed by angle (roll, pitch, yaw) and then by set. Callers compare exactly, so the
    // arithmetic must round as init's does: 0.3 degrees in item 22020 becomes inc[0][0] = -(0.3 *
    // kDeg), about -0.005236.
    std::array<std::array<double, 3>, 3> inc{};
    const int first[3] = {22020, 22120, 22220};
    for (int s = 0; s < 3; ++s) {
        // Item 22220 alone decides whether set 2 exists. The row "both yaws absent" holds 22222 =
        // 4.0 without 22220, so that yaw is ignored and set 2 becomes a copy of set 0.
        const bool copy = s == 2 && h.Find(22220) == nullptr;
        for (int k = 0; k < 3; ++k)
            inc[k][s] = copy ? inc[k][0] : -(h.GetDouble(first[s] + k, 0.0) * kDeg);
    }
    return inc;
}

// The comparison is exact and fails on NaN, so the test with non-finite readings does its own.
void expectInclination(const registerLevel& l, const std::array<std::array<double, 3>, 3>& want) {
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < 3; ++s) EXPECT_EQ(l.inclination[k][s], want[k][s]) << k << "," << s;
}

// A tilted scan levelled in mode 0: every member non-trivial.
registerLevel primed() {
    // Set 1 has nearly the opposite roll and pitch at a yaw half a turn away, and set 2 differs
    // slightly from set 0. All tilts stay below 0.5 degrees, so item 1 at 201 gives eLevelOk.
    const QNSHeader h = makeHeader(201, {{22020, 0.3},
                                         {22021, -0.2},
                                         {22022, 12.0},
                                         {22120, -0.31},
                                         {22121, 0.19},
                                         {22122, 192.0},
                                         {22220, 0.29},
                                         {22221, -0.21},
                                         {22222, 12.1}});
    registerLevel l;
    EXPECT_EQ(l.init(&h, false, 0.0, 0), registerLevel::eLevelOk);
    return l;
}

// Roll, pitch, yaw of a result, for rows compared with a reference run.
std::array<double, 3> anglesOf(const registerLevel& l) { return {l.roll, l.pitch, l.yaw}; }

// Starts from the same primed state as the rows do, so members that a mode leaves alone agree as
// well. The result code is dropped and force is false, which suits headers whose item 1 is at
// least 200.
registerLevel run(const QNSHeader& h, double zShift, int mode) {
    registerLevel l = primed();
    l.init(&h, false, zShift, mode);
    return l;
}

// Exact comparison, though a negative zero still counts as equal to zero.
void expectIdentity(const registerLevel& l) {
    const M16 id = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(matrixOf(l), id);
    EXPECT_EQ(anglesOf(l), (std::array<double, 3>{0.0, 0.0, 0.0}));
}

// Item-1 value of a row that passes a null header.
constexpr int kNoHeader = -1;

// How far init got. Unchanged means that it stopped before writing anything. InclinationAsRead
// means that the raw readings were stored, but the transform, the angles and the mean axis kept
// their old values. Computed means that a new transform was produced.
enum class State { Unchanged, InclinationAsRead, Computed };

struct Row {
    const char* name;
    int item1;
    Items items;
    bool force;
    double zShift;
    int mode;
    // The codes used in the rows are 0 for a good result, 1 for a warning, 101 for a null header,
    // 102 for a tilt out of range, 103 when the yaws of sets 0 and 1 are both zero, and 104 for an
    // item 1 below 200 without force.
    int expected;
    State state;
    std::function<void(const registerLevel& before, const registerLevel& after, const QNSHeader&)>
        extra;
};

// Opposite tilts half a turn apart, as a scanner without sensor offset would read them. There is
// no set 2, so init uses set 0 in its place.
const Items kSmallTilt = {{22020, 0.3},  {22021, 0.2},  {22022, 10.0},
                          {22120, -0.3}, {22121, -0.2}, {22122, 190.0}};

// The base is taken by value, so the shared constants stay as they are. An id already present is
// overwritten and a new one is appended: {22020, 2.0} keeps kSmallTilt at six items, {22960, 60.0}
// makes it seven.
Items with(Items base, const Items& more) {
    for (const auto& [id, v] : more) {
        // The init capture is needed because a lambda cannot portably capture a structured binding
        // by name before C++20.
        auto it = std::find_if(base.begin(), base.end(),
                               [id = id](const auto& item) { return item.first == id; });
        if (it == base.end())
            base.emplace_back(id, v);
        else
            it->second = v;
    }
    return base;
}

// At 0 or 180 degrees both sensor axes measure along the same line, so the reading says nothing
// about pitch. Undoing the skew would divide by a sine that is zero, or about 1.2e-16 for pi in
// doubles; init has to keep the pitch as read instead.
void pitchUncorrectedYawOffsetAdded(const registerLevel&, const registerLevel& after,
                                    const QNSHeader& h) {
    const auto read = setsAsRead(h);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(after.inclination[0][s], read[0][s]);
        EXPECT_EQ(after.inclination[1][s], read[1][s]);
        // Both rows set item 22961 to 5 degrees. A stored yaw of 10 is read as -10 and ends up as
        // -5 degrees.
        EXPECT_DOUBLE_EQ(after.inclination[2][s], read[2][s] + 5.0 * kDeg);
    }
}

// The modes tested here, 1, -1 and 7, average angles and never touch meanAxis, so it still holds
// the primed value. The run in mode 1 is the reference that shows -1 and 7 give the same result.
void angleMean(const registerLevel& before, const registerLevel& after, const QNSHeader& h) {
    EXPECT_EQ(after.meanAxis.x, before.meanAxis.x);
    EXPECT_EQ(after.meanAxis.y, before.meanAxis.y);
    EXPECT_EQ(after.meanAxis.z, before.meanAxis.z);
    const registerLevel mode1 = run(h, 0.0, 1);
    EXPECT_EQ(anglesOf(after), anglesOf(mode1));
}

// The shift moves the point that levelling turns about to (0, 0, -zShift). The rotation must not
// change; only the translation may.
void zShiftMovesCentreOnly(const registerLevel&, const registerLevel& after, const QNSHeader& h) {
    const registerLevel unshifted = run(h, 0.0, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(anglesOf(after)[i], anglesOf(unshifted)[i], 1e-15);
    const M16 a = matrixOf(after), b = matrixOf(unshifted);
    // These indices are the rotation block; 3, 7 and 11 are skipped because the translation
    // differs by design.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(a[i], b[i], 1e-15);
    double x, y, z;
    after.horizPnt(0, 0, -2.5, x, y, z);
    EXPECT_NEAR(x, 0.0, 1e-15);
    EXPECT_NEAR(y, 0.0, 1e-15);
    EXPECT_NEAR(z, -2.5, 1e-15);
    // The origin moves as a point 2.5 above the centre does.
    after.horizPnt(0, 0, 0, x, y, z);
    // Without a shift the origin would stay in place, so this bound fails if zShift is ignored.
    // The tilt here is about 0.36 degrees, or 0.0063 rad, which moves the origin sideways by about
    // 2.5 * 0.0063 = 0.016.
    EXPECT_GT(std::hypot(x, y), 1e-5);
}

void set2IsSet0(const registerLevel&, const registerLevel& after, const QNSHeader&) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(after.inclination[k][2], after.inclination[k][0]);
    // meanAxis is then the plain mean of the z columns of S0 and S1.
    const auto& in = after.inclination;
    double s0[3][3], s1[3][3];
    QNMath_apply_RPY_transform(in[0][0], in[1][0], in[2][0], s0);
    // Set 1 was read with the head half a turn round, so its roll and pitch change sign and pi
    // comes off the yaw. In this row its yaw reads -190 degrees and becomes -370, which is the
    // same direction as the -10 of set 0.
    QNMath_apply_RPY_transform(-in[0][1], -in[1][1], in[2][1] - 3.141592653589793, s1);
    EXPECT_NEAR(after.meanAxis.x, (s0[0][2] + s1[0][2]) / 2, 1e-16);
    EXPECT_NEAR(after.meanAxis.y, (s0[1][2] + s1[1][2]) / 2, 1e-16);
    // Doubles just below 1 are about 1.1e-16 apart, so this tolerance in effect demands the
    // identical value.
    EXPECT_NEAR(after.meanAxis.z, (s0[2][2] + s1[2][2]) / 2, 1e-16);
}

// The readings have yaws of 10 and 190 degrees, yet the result is the identity: a level scan must
// not be turned about z by its heading. With no tilt there is also no horizontal axis to turn
// about, so this case must not produce NaN.
void levelGivesIdentity(const registerLevel&, const registerLevel& after, const QNSHeader&) {
    EXPECT_EQ(after.meanAxis.x, 0.0);
    EXPECT_EQ(after.meanAxis.y, 0.0);
    EXPECT_EQ(after.meanAxis.z, 1.0);
    expectIdentity(after);
}

// The yaws are not zero because two zero yaws would end in code 103.
const Items kLevel = {{22020, 0.0}, {22021, 0.0}, {22022, 10.0},
                      {22120, 0.0}, {22121, 0.0}, {22122, 190.0}};

// The rows also fix the order of the checks. A null header gives 101 even when forced, and two
// zero yaws give 103 even with a roll of 5 degrees, so the yaw check comes before the tilt check.
// Limits are inclusive: 0.9 degrees passes for item 1 at 201, and 0.9 + 1e-12 does not.
TEST(RegisterLevelInit, EdgeCases) {
    // For item 1 at 201 the warning above 0.5 degrees uses the corrected pitch. With axes at 60
    // degrees, a roll of 0.1 and a pitch of 0.49 give (0.49 - 0.1 * 0.5) / 0.866 = 0.508, a
    // warning. A roll of 0.3 and a pitch of 0.52 give (0.52 - 0.15) / 0.866 = 0.427, which is good
    // although the raw value is above 0.5.
    const Row rows[] = {
        {"null header", kNoHeader, kSmallTilt, true, 1.0, 0, 101, State::Unchanged, {}},
        {"item 1 199 without force", 199, kSmallTilt, false, 0, 0, 104, State::Unchanged, {}},
        {"item 1 199 forced, 2.0 deg within the 2.4 deg limit",
         199,
         with(kSmallTilt, {{22020, 2.0}}),
         true,
         0,
         0,
         1,
         State::Computed,
         {}},
        {"item 1 200, 2.3 deg roll",
         200,
         with(kSmallTilt, {{22020, 2.3}}),
         false,
         0,
         0,
         1,
         State::Computed,
         {}},
        {"item 1 200, small tilt still a warning",
         200,
         kSmallTilt,
         false,
         0,
         1,
         1,
         State::Computed,
         {}},
        {"item 1 201, 2.0 deg beyond the 0.9 deg limit",
         201,
         with(kSmallTilt, {{22020, 2.0}}),
         false,
         0,
         0,
         102,
         State::InclinationAsRead,
         {}},
        {"item 1 201, roll and pitch at 0.5 deg",
         201,
         with(kSmallTilt, {{22020, 0.5}, {22021, -0.5}}),
         false,
         0,
         0,
         0,
         State::Computed,
         {}},
        {"item 1 201, roll 0.6 deg",
         201,
         with(kSmallTilt, {{22020, 0.6}}),
         false,
         0,
         0,
         1,
         State::Computed,
         {}},
        {"item 1 201, corrected pitch beyond 0.5 deg",
         201,
         with(kSmallTilt, {{22020, 0.1}, {22021, 0.49}, {22960, 60.0}}),
         false,
         0,
         1,
         1,
         State::Computed,
         {}},
        {"item 1 201, read pitch beyond, corrected within 0.5 deg",
         201,
         with(kSmallTilt, {{22020, 0.3}, {22021, 0.52}, {22960, 60.0}}),
         false,
         0,
         1,
         0,
         State::Computed,
         {}},
        {"both yaws absent",
         201,
         {{22020, 0.3}, {22021, 0.2}, {22120, -0.3}, {22121, -0.2}, {22222, 4.0}},
         false,
         0,
         0,
         103,
         State::InclinationAsRead,
         {}},
        {"both yaws negative zero, roll beyond the limit",
         201,
         with(kSmallTilt, {{22020, 5.0}, {22022, -0.0}, {22122, -0.0}}),
         false,
         0,
         0,
         103,
         State::InclinationAsRead,
         {}},
        {"roll just above 0.9 deg",
         201,
         with(kSmallTilt, {{22020, 0.9 + 1e-12}}),
         false,
         0,
         0,
         102,
         State::InclinationAsRead,
         {}},
        {"pitch just above 2.4 deg",
         200,
         with(kSmallTilt, {{22021, -2.4 - 1e-12}}),
         false,
         0,
         0,
         102,
         State::InclinationAsRead,
         {}},
        {"roll at 0.9 deg passes",
         201,
         with(kSmallTilt, {{22020, -0.9}}),
         false,
         0,
         0,
         1,
         State::Computed,
         {}},
        {"pitch at 2.4 deg passes",
         200,
         with(kSmallTilt, {{22021, 2.4}}),
         false,
         0,
         2,
         1,
         State::Computed,
         {}},
        {"axes at 0 deg: pitch uncorrected", 200, with(kSmallTilt, {{22960, 0.0}, {22961, 5.0}}),
         false, 0, 1, 1, State::Computed, pitchUncorrectedYawOffsetAdded},
        {"axes at 180 deg: pitch uncorrected", 200,
         with(kSmallTilt, {{22960, 180.0}, {22961, 5.0}}), false, 0, 1, 1, State::Computed,
         pitchUncorrectedYawOffsetAdded},
        {"mode 1", 201, kSmallTilt, false, 0, 1, 0, State::Computed, angleMean},
        {"mode -1", 201, kSmallTilt, false, 0, -1, 0, State::Computed, angleMean},
        {"mode 7", 201, kSmallTilt, false, 0, 7, 0, State::Computed, angleMean},
        {"zShift 2.5", 201, kSmallTilt, false, 2.5, 0, 0, State::Computed, zShiftMovesCentreOnly},
        {"no set 2", 201, kSmallTilt, false, 0, 0, 0, State::Computed, set2IsSet0},
        {"exactly level, mode 0", 201, kLevel, false, 0, 0, 0, State::Computed, levelGivesIdentity},
        {"exactly level, mode 2", 201, kLevel, false, 0, 2, 0, State::Computed, levelGivesIdentity},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QNSHeader h = makeHeader(row.item1, row.items);
        // A levelled object instead of a new one, so that values kept by a failed init can be told
        // from values reset to zero.
        const registerLevel before = primed();
        registerLevel after = before;
        const QNSHeader* header = row.item1 == kNoHeader ? nullptr : &h;
        EXPECT_EQ(after.init(header, row.force, row.zShift, row.mode), row.expected);
        const Snapshot b(before), a(after);
        switch (row.state) {
            case State::Unchanged:
                EXPECT_EQ(a.transform, b.transform);
                EXPECT_EQ(a.doubles, b.doubles);
                break;
            // init stores the readings before it checks them, so they are new even though the call
            // failed.
            case State::InclinationAsRead:
                expectInclination(after, setsAsRead(h));
                EXPECT_EQ(a.transform, b.transform);
                EXPECT_EQ(anglesOf(after), anglesOf(before));
                EXPECT_EQ(std::vector<double>(a.doubles.begin() + 15, a.doubles.end()),
                          std::vector<double>(b.doubles.begin() + 15, b.doubles.end()));
                break;
            case State::Computed: {
                for (double v : a.transform) EXPECT_FALSE(std::isnan(v));
                for (double v : a.doubles) EXPECT_FALSE(std::isnan(v));
                // The angles are those of the rotation block (no shift here
                // affects the block).
                double r[3][3];
                QNMath_apply_RPY_transform(after.roll, after.pitch, after.yaw, r);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.transform[4 * i + j], r[i][j], 1e-15);
                break;
            }
        }
        // An empty std::function throws when called, so rows without an extra check are skipped.
        if (row.extra) row.extra(before, after, h);
    }
}

// NaN compares false with everything, so a test of the form "greater than the limit" would let it
// through. The check in init has to treat a failed comparison as out of range.
TEST(RegisterLevel, NanTiltReadingIsOutOfRangeAndKeepsTheTransform) {
    for (int item : {22020, 22021}) {
        SCOPED_TRACE(item);
        const QNSHeader h = makeHeader(201, with(kSmallTilt, {{item, std::nan("")}}));
        const registerLevel before = primed();
        registerLevel after = before;
        EXPECT_EQ(after.init(&h, false, 0.0, 0), 102);
        EXPECT_EQ(Snapshot(after).transform, Snapshot(before).transform);
        EXPECT_EQ(anglesOf(after), anglesOf(before));
    }
}

// A reading that is not finite anywhere in the sets, or in the yaw offset,
// must not level with NaN under a success code.
TEST(RegisterLevel, NonFiniteReadingIsOutOfRangeAndKeepsTheTransform) {
    // Set 2 needs its own items here. Without 22220 it would be copied from set 0, and a bad value
    // in 22221 or 22222 would never be read.
    const Items set2 = with(kSmallTilt, {{22220, 0.3}, {22221, 0.2}, {22222, 10.0}});
    for (int item : {22020, 22021, 22022, 22120, 22121, 22122, 22220, 22221, 22222, 22961}) {
        for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            SCOPED_TRACE(std::to_string(item) + " = " + std::to_string(bad));
            const QNSHeader h = makeHeader(201, with(set2, {{item, bad}}));
            const registerLevel before = primed();
            registerLevel after = before;
            EXPECT_EQ(after.init(&h, false, 0.0, 0), registerLevel::eTiltOutOfRange);
            const Snapshot b(before), a(after);
            EXPECT_EQ(a.transform, b.transform);
            EXPECT_EQ(anglesOf(after), anglesOf(before));
            EXPECT_EQ(std::vector<double>(a.doubles.begin() + 15, a.doubles.end()),
                      std::vector<double>(b.doubles.begin() + 15, b.doubles.end()));
            // The expected values carry no yaw offset: with a bad 22961 the inclination has to
            // stay as read, without the bad value added.
            const auto read = setsAsRead(h);
            for (int k = 0; k < 3; ++k)
                for (int s = 0; s < 3; ++s) {
                    const double v = after.inclination[k][s], want = read[k][s];
                    // Infinities compare equal to themselves but NaN does not, so a pair of NaNs
                    // is accepted explicitly.
                    EXPECT_TRUE(v == want || (std::isnan(v) && std::isnan(want))) << k << "," << s;
                }
        }
    }
}

// An axis angle that is not finite leaves the pitch uncorrected, as one at
// 0 or 180 degrees does.
TEST(RegisterLevel, NonFiniteAxisAngleLeavesPitchUncorrected) {
    for (double bad : {std::nan(""), HUGE_VAL}) {
        const QNSHeader h = makeHeader(201, with(kSmallTilt, {{22960, bad}}));
        registerLevel l;
        EXPECT_EQ(l.init(&h, false, 0.0, 0), registerLevel::eLevelOk);
        // kSmallTilt has no item 22961, so the yaw matches as well as the pitch and all three sets
        // can be compared with the raw readings.
        expectInclination(l, setsAsRead(h));
        for (double v : matrixOf(l)) EXPECT_TRUE(std::isfinite(v));
    }
}

// An object is usable before init: horizPnt returns 1 and hands the point back unchanged. The mean
// axis is then all zeros and not +z; it gets a direction only from a mode that averages axes.
TEST(RegisterLevel, NewObjectIsIdentityAndZero) {
    const registerLevel l;
    expectIdentity(l);
    for (double v : Snapshot(l).doubles) EXPECT_EQ(v, 0.0);
    double x, y, z;
    EXPECT_EQ(l.horizPnt(1.5, -2.0, 30.0, x, y, z), 1);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2.0);
    EXPECT_EQ(z, 30.0);
}

}  // namespace
