// The track's lookups (walk, reuse of the last lookup) against findNearest,
// the search that defines the result: over random, sorted, unsorted and
// hostile sample times, with times that rise, jump about and repeat, and
// with the sample times copied for the walk or read where they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "SensorScan.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "sensors/NearestSearch.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorPosXYZ.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kMax = std::numeric_limits<double>::max();
const double kDenormal = std::numeric_limits<double>::denorm_min();

// Values that make distances tie, round alike, overflow or compare oddly.
const std::vector<double> kHostile = {
    -1.0,       0.0,   -0.0,     1.0,     std::nextafter(1.0, 2.0),
    2.0,        0.5,   1e-300,   -1e-300, kDenormal,
    -kDenormal, 1e16,  1e16 + 2, 1e300,   -1e300,
    kMax,       -kMax, kNaN,     kInf,    -kInf};

// How a track gets its samples: reserved and appended (the lookup then
// walks a copy of their times), or an array put in by hand, which leaves the
// lookup no room for the copy.
enum class Filled { eReserved, eByHand };

void fill(SensorExternBase& track, const std::vector<double>& times,
          Filled filled = Filled::eReserved) {
    const auto n = static_cast<std::int32_t>(times.size());
    if (filled == Filled::eByHand) {
        track.freeSamples();
        track.samples = new SensorDataBase*[times.size()];
        track.sampleCapacity = n;
        track.sampleCount = n;
    } else {
        track.reserveSamples(n);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        auto* sample = new SensorPosXYZ;
        sample->time = times[static_cast<std::size_t>(i)];
        if (filled == Filled::eByHand) {
            track.samples[i] = sample;
        } else {
            ASSERT_TRUE(track.appendSample(sample));
        }
    }
}

std::string show(const std::vector<double>& times) {
    std::string text;
    for (double t : times) text += std::to_string(t) + " ";
    return text;
}

// The reference result of one lookup, as locate() must set currentIndex.
std::int32_t expected(const SensorExternBase& track, double time, std::int32_t previous) {
    if (time == track.lastTime) return previous;
    return track.findNearest(time, track.sampleCount - 1, 0);
}

// Times to ask about: the samples' own times, their neighbouring doubles,
// midpoints, points outside, the hostile values and random ones.
std::vector<double> queriesFor(const std::vector<double>& times, std::mt19937_64& random) {
    std::vector<double> queries = kHostile;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        queries.insert(queries.end(),
                       {t, std::nextafter(t, kInf), std::nextafter(t, -kInf), t - 1.0, t + 1.0});
        if (i + 1 < times.size()) queries.push_back(0.5 * t + 0.5 * times[i + 1]);
    }
    std::uniform_real_distribution<double> wide(-200.0, 200.0);
    for (int i = 0; i < 20; ++i) queries.push_back(wide(random));
    return queries;
}

enum class Kind { eRamp, eSortedDuplicates, eUnsorted, eHostileSorted, eHostile };

std::vector<double> makeTimes(Kind kind, std::mt19937_64& random) {
    // Up to some hundred samples: several bisection steps, walks longer than
    // NearestSearch::kMaxWalk.
    std::uniform_int_distribution<int> size(1, 300);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    std::uniform_int_distribution<std::size_t> hostile(0, kHostile.size() - 1);
    const int n = size(random);
    std::vector<double> times;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
            case Kind::eRamp:
                times.push_back(i * 0.01 + value(random) * 1e-6);
                break;
            case Kind::eSortedDuplicates:
                // Whole steps: many duplicates and halfway points.
                times.push_back(std::floor(value(random) / 20.0));
                break;
            case Kind::eUnsorted:
                times.push_back(value(random));
                break;
            case Kind::eHostileSorted:
            case Kind::eHostile:
                times.push_back(random() % 2 ? kHostile[hostile(random)] : value(random));
                break;
        }
    }
    if (kind == Kind::eRamp || kind == Kind::eSortedDuplicates)
        std::sort(times.begin(), times.end());
    if (kind == Kind::eHostileSorted) {
        times.erase(std::remove_if(times.begin(), times.end(), [](double t) { return t != t; }),
                    times.end());
        if (times.empty()) times.push_back(0.0);
        std::sort(times.begin(), times.end());
    }
    return times;
}

// Every lookup of a sequence, through the track, equals findNearest.
void expectSequenceAgrees(SensorExternBase& track, const std::vector<double>& sequence,
                          const std::vector<double>& times) {
    std::int32_t previous = track.currentIndex;
    for (double t : sequence) {
        const std::int32_t want = expected(track, t, previous);
        track.locate(t);
        ASSERT_EQ(track.currentIndex, want) << "time " << t << " samples " << show(times);
        previous = want;
    }
}

TEST(NearestSearch, TrackLookupsEqualFindNearestOverRandomTracks) {
    std::mt19937_64 random(20240611);
    for (Kind kind : {Kind::eRamp, Kind::eSortedDuplicates, Kind::eUnsorted, Kind::eHostileSorted,
                      Kind::eHostile}) {
        for (int round = 0; round < 150; ++round) {
            const std::vector<double> times = makeTimes(kind, random);
            SensorExternBase track;
            fill(track, times, round % 3 == 0 ? Filled::eByHand : Filled::eReserved);
            std::vector<double> queries = queriesFor(times, random);

            // In order, as points of a scan: rising, each time asked twice
            // (coordinates, then colour).
            std::vector<double> rising = queries;
            rising.erase(
                std::remove_if(rising.begin(), rising.end(), [](double t) { return t != t; }),
                rising.end());
            std::sort(rising.begin(), rising.end());
            std::vector<double> twice;
            for (double t : rising) twice.insert(twice.end(), {t, t});
            expectSequenceAgrees(track, twice, times);
            // Falling, then in random order.
            std::reverse(rising.begin(), rising.end());
            expectSequenceAgrees(track, rising, times);
            std::shuffle(queries.begin(), queries.end(), random);
            expectSequenceAgrees(track, queries, times);
        }
    }
}

TEST(NearestSearch, WalkFromAnyStartGivesFindNearestOrDeclines) {
    struct Case {
        const char* name;
        std::vector<double> times;
    };
    const Case cases[] = {
        {"ramp", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {"duplicates across a bisection midpoint",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
        {"distances that round alike far away", {1.0, std::nextafter(1.0, 2.0), 1e16, 1e16 + 2}},
        {"tiny and signed zeros", {-kDenormal, -0.0, 0.0, kDenormal, 1e-300}},
        {"overflowing distances", {-kMax, -1e300, 0.0, 1e300, kMax}},
        {"one sample", {5.0}},
    };
    std::mt19937_64 random(7);
    for (const Case& c : cases) {
        SensorExternBase track;
        fill(track, c.times);
        ASSERT_TRUE(qnworld::nearestsample::walkable(c.times.data(), track.sampleCount)) << c.name;
        for (double t : queriesFor(c.times, random)) {
            const std::int32_t want = track.findNearest(t, track.sampleCount - 1, 0);
            for (std::int32_t start = 0; start < track.sampleCount; ++start) {
                const std::int32_t got =
                    qnworld::nearestsample::walk(c.times.data(), track.sampleCount, t, start, 1000);
                if (got >= 0) {
                    EXPECT_EQ(got, want) << c.name << ": time " << t << " from " << start;
                }
            }
        }
    }
}

TEST(NearestSearch, WalkAnswersWhereTheNearestIsUniqueAndCloseEnough) {
    const double times[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto walk = [&](double t, std::int32_t start, std::int32_t maxSteps) {
        return qnworld::nearestsample::walk(times, 10, t, start, maxSteps);
    };
    EXPECT_EQ(walk(6.2, 2, 10), 6);
    EXPECT_EQ(walk(6.2, 9, 10), 6);
    EXPECT_EQ(walk(-3.0, 4, 10), 0);
    EXPECT_EQ(walk(30.0, 4, 10), 9);
    EXPECT_EQ(walk(6.2, 2, 3), -1) << "four steps needed";
    EXPECT_EQ(walk(6.5, 2, 10), -1) << "halfway: two nearest samples";
    EXPECT_EQ(walk(kNaN, 2, 10), -1);
    EXPECT_EQ(walk(kInf, 2, 10), -1);
}

TEST(NearestSearch, WalkableNeedsFiniteTimesThatNeverFall) {
    struct Case {
        std::vector<double> times;
        bool walkable;
    };
    const Case cases[] = {
        {{0, 1, 1, 2}, true},  {{-1.0, -1.0, 3}, true}, {{0, 2, 1}, false},
        {{0, kNaN, 2}, false}, {{0, 1, kInf}, false},   {{-kInf, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qnworld::nearestsample::walkable(c.times.data(),
                                                   static_cast<std::int32_t>(c.times.size())),
                  c.walkable)
            << show(c.times);
    }
}

// A lookup must never answer from sample times it read before a change.
TEST(NearestSearch, ChangedSamplesAreReadAfresh) {
    SensorExternBase track;
    fill(track, {0, 1, 2, 3});
    track.locate(2.9);
    ASSERT_EQ(track.currentIndex, 3);

    // Refilled with as many samples (the array may even come back at the
    // same address): the same time now lies elsewhere.
    fill(track, {10, 11, 12, 13});
    track.locate(2.9);
    EXPECT_EQ(track.currentIndex, 0);

    track.locate(12.9);
    ASSERT_EQ(track.currentIndex, 3);
    // The last sample's time changed in place, announced.
    track.samples[3]->time = 100.0;
    track.samplesChanged();
    track.locate(12.9);
    EXPECT_EQ(track.currentIndex, 2);

    // The count lowered by hand.
    track.samples[3]->time = 13.0;
    track.samplesChanged();
    track.locate(12.9);
    ASSERT_EQ(track.currentIndex, 3);
    track.sampleCount = 2;
    track.locate(12.9);
    EXPECT_EQ(track.currentIndex, 1);
    track.sampleCount = 4;
}

// The colour hook asks for the point the coordinate hook just looked up;
// both must still give the reference result, also after a track change.
TEST(NearestSearch, ColourAfterCoordinatesOfTheSamePoint) {
    const auto reader =
        sensortest::openReader(sensortest::timedScan({0, 1000, 2000, 3000}, 4).build());
    DynamicWorld world(reader.get(), false);
    auto* track = new SensorExternBase;
    world.tracks.push_back(track);
    track->setSync("time", reader.get(), 0, 0, 0.0, false);
    const auto flagged = [&](const std::vector<double>& times, std::size_t red) {
        track->reserveSamples(static_cast<std::int32_t>(times.size()));
        for (std::size_t i = 0; i < times.size(); ++i) {
            auto* m = new SensorDataMatrix;
            m->time = times[i];
            m->show = true;
            m->flagState = i == red ? 1 : 0;
            track->appendSample(m);
        }
    };
    flagged({0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}, 5);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t line = 0; line < 4; ++line) {
            ASSERT_EQ(reader->SkipTo(line, false), line);
            for (std::int32_t pixel = 0; pixel < 4; ++pixel) {
                ASSERT_TRUE(reader->Set(pixel, 0));
                double x = 0, y = 0, z = 0;
                world.sensorData(reader.get(), x, y, z);
                const std::int32_t want = track->findNearest(track->currentTime, 7, 0);
                ASSERT_EQ(track->currentIndex, want) << line << "/" << pixel;
                QNrgb rgb{200, 100, 50};
                world.sensorRGB(reader.get(), rgb);
                EXPECT_EQ(track->currentIndex, want);
                EXPECT_EQ(rgb.green, want == (pass == 0 ? 5 : 2) ? 0 : 100) << line << "/" << pixel;
            }
        }
        // Same count, other times and flag: the second pass must not reuse
        // the first pass's lookups.
        flagged({-9.0, -8.0, 1.25, 1.75, 9.0, 10.0, 11.0, 12.0}, 2);
    }
}

}  // namespace
