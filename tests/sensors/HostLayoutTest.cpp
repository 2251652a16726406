// The layouts the host interface fixes: the classes it names keep their
// data members' names, types and order and their virtual operations' order,
// as a host built against them relies on. A member moved, retyped, inserted
// or dropped among them fails here.
//
// The offsets and virtual-table slots below hold for this compiler and
// standard library (GCC 12, x86_64, libstdc++, the Itanium C++ ABI); another
// toolchain needs its own figures. They are measured on objects, by member
// pointers, because GCC refuses offsetof on these polymorphic classes under
// -Winvalid-offsetof. The types are checked at compile time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "SensorScan.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNTRMatrix.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"
#include "sensors/SyncDataTime.h"

namespace {

using namespace sensortest;

// Byte offset of `member` in `object`.
template <class Object, class Owner, class Member>
std::ptrdiff_t offsetIn(const Object& object, Member Owner::*member) {
    // Takes the difference of two addresses as bytes, since a member pointer gives no number by
    // itself. Owner may be a base of Object: a SensorDataBase member measured in a SensorFlag
    // counts from the start of the whole SensorFlag.
    return reinterpret_cast<const char*>(&(object.*member)) -
           reinterpret_cast<const char*>(&object);
}

// The virtual-table byte offset plus one that a pointer to a virtual
// operation holds in this ABI.
template <class Function>
std::uintptr_t slotOf(Function function) {
    // A pointer to a member function takes two words in this ABI. Where it has another size the
    // build stops here, before the words below could be misread.
    static_assert(sizeof(Function) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t words[2];
    // The bytes are copied because no cast turns a pointer to a member function into an integer.
    std::memcpy(words, &function, sizeof words);
    // With 8-byte entries, entry 0 of the table gives 1, entry 2 gives 17 and entry 4 gives 33.
    // The second word holds the adjustment of the object pointer, which says nothing about the
    // order of operations, so it is dropped.
    return words[0];
}

// One measured offset beside the figure it must equal, both in bytes. The name is only for the
// failure message and is not copied, so it has to outlive the check; the macro below passes string
// literals.
struct Pinned {
    const char* name;
    std::ptrdiff_t offset;
    std::ptrdiff_t expected;
};

// Uses EXPECT and not ASSERT, so that one inserted member reports each later member it pushed
// along, which shows where the shift begins.
void expectPinned(const char* className, std::initializer_list<Pinned> members) {
    for (const Pinned& m : members) {
        EXPECT_EQ(m.offset, m.expected) << className << "::" << m.name;
    }
}

// One member of `object`: its type, checked at compile time, and where it
// lies.
template <class Type, class Object, class Owner, class Member>
Pinned pinned(const char* name, const Object& object, Member Owner::*member,
              std::ptrdiff_t expected) {
    // The comparison is exact, so a change that leaves the offsets alone is caught too: an
    // std::int32_t turned into an std::uint32_t has the same size and place but stops the build
    // here.
    static_assert(std::is_same_v<Member, Type>, "a host-fixed member changed its type");
    return {name, offsetIn(object, member), expected};
}

// Writes the member's name once for both the message and the member pointer, so the two cannot
// drift apart. Type is a macro argument and must hold no comma outside parentheses;
// std::vector<std::string> passes, a template with two arguments would be split.
#define QN_PINNED(Class, object, member, Type, expected) \
    pinned<Type>(#member, object, &Class::member, expected)

// The first member sits at 8, behind the virtual-table pointer. Gaps come from alignment: the two
// bools at 72 and 73 are followed by a float at 76, which needs a multiple of 4. To add a member
// without moving the pinned ones, put it after the last of them.
TEST(HostLayout, DynamicWorldMembers) {
    // Only the addresses of members are taken, so a world without a reader is enough.
    const DynamicWorld world(nullptr, false);
    expectPinned("DynamicWorld",
                 {
                     QN_PINNED(DynamicWorld, world, sensorFileName, QNWideString, 8),
                     QN_PINNED(DynamicWorld, world, reader, QNSLinebyline*, 40),
                     QN_PINNED(DynamicWorld, world, lineRecord, const std::uint8_t*, 48),
                     QN_PINNED(DynamicWorld, world, lineIndex, std::int32_t, 56),
                     QN_PINNED(DynamicWorld, world, headerItem1, std::int32_t, 60),
                     QN_PINNED(DynamicWorld, world, lineRecordSize, std::int32_t, 64),
                     QN_PINNED(DynamicWorld, world, infoWord, std::int32_t, 68),
                     QN_PINNED(DynamicWorld, world, sensorsRead, bool, 72),
                     QN_PINNED(DynamicWorld, world, extraFlag1, bool, 73),
                     QN_PINNED(DynamicWorld, world, sampleX, float, 76),
                     QN_PINNED(DynamicWorld, world, sampleY, float, 80),
                     QN_PINNED(DynamicWorld, world, sampleZ, float, 84),
                     QN_PINNED(DynamicWorld, world, sampleAngle, float, 88),
                     QN_PINNED(DynamicWorld, world, recordSample, bool, 92),
                     QN_PINNED(DynamicWorld, world, sampleIndex, std::int32_t, 96),
                     QN_PINNED(DynamicWorld, world, sampleMatrix, double[16], 104),
                     QN_PINNED(DynamicWorld, world, trackSyncOffset, double, 232),
                     QN_PINNED(DynamicWorld, world, scanTime, double, 240),
                     QN_PINNED(DynamicWorld, world, sampleTime, double, 248),
                     QN_PINNED(DynamicWorld, world, wayMatrix, QNTRMatrix, 256),
                     QN_PINNED(DynamicWorld, world, tracks, std::vector<SensorExternBase*>, 440),
                     QN_PINNED(DynamicWorld, world, sensorFilePresent, bool, 464),
                     QN_PINNED(DynamicWorld, world, extraText, std::string, 472),
                     QN_PINNED(DynamicWorld, world, ppsSync, bool, 504),
                     QN_PINNED(DynamicWorld, world, recordValue11, std::int32_t, 508),
                     QN_PINNED(DynamicWorld, world, headerItem23001, double, 512),
                     QN_PINNED(DynamicWorld, world, useEncoderDistance, bool, 520),
                     QN_PINNED(DynamicWorld, world, encoderDivisor, double, 528),
                     QN_PINNED(DynamicWorld, world, encoderFactor, double, 536),
                     QN_PINNED(DynamicWorld, world, encoderCount, std::int32_t, 544),
                     QN_PINNED(DynamicWorld, world, encoderDistance, double, 552),
                     QN_PINNED(DynamicWorld, world, extraFlag2, bool, 560),
                     QN_PINNED(DynamicWorld, world, recordValue10, double, 568),
                     QN_PINNED(DynamicWorld, world, recordValue10High, double, 576),
                     QN_PINNED(DynamicWorld, world, headerItem23000, bool, 584),
                     QN_PINNED(DynamicWorld, world, recordValue56, std::uint64_t, 592),
                     QN_PINNED(DynamicWorld, world, recordValue64, std::uint64_t, 600),
                     QN_PINNED(DynamicWorld, world, logEnabled, bool, 608),
                     QN_PINNED(DynamicWorld, world, logStream, std::ofstream, 616),
                 });
}

// The first member sits at 0, so this class has no virtual-table pointer in front of its data,
// unlike the world, the samples and the time base. Giving it a virtual operation would push each
// of these offsets along.
TEST(HostLayout, TrackMembers) {
    const SensorExternBase track;
    expectPinned(
        "SensorExternBase",
        {
            QN_PINNED(SensorExternBase, track, sync, SyncDataBase*, 0),
            QN_PINNED(SensorExternBase, track, lastTime, double, 8),
            QN_PINNED(SensorExternBase, track, currentIndex, std::int32_t, 16),
            QN_PINNED(SensorExternBase, track, unit, std::int32_t, 20),
            QN_PINNED(SensorExternBase, track, id, std::string, 24),
            QN_PINNED(SensorExternBase, track, extraText1, std::string, 56),
            QN_PINNED(SensorExternBase, track, extraText2, std::string, 88),
            QN_PINNED(SensorExternBase, track, resolution, std::string, 120),
            QN_PINNED(SensorExternBase, track, extraTexts, std::vector<std::string>, 152),
            QN_PINNED(SensorExternBase, track, use, bool, 176),
            QN_PINNED(SensorExternBase, track, samples, SensorDataBase**, 184),
            QN_PINNED(SensorExternBase, track, sampleCapacity, std::int32_t, 192),
            QN_PINNED(SensorExternBase, track, sampleCount, std::int32_t, 196),
            QN_PINNED(SensorExternBase, track, syncName, std::string, 200),
            QN_PINNED(SensorExternBase, track, syncHours, std::int32_t, 232),
            QN_PINNED(SensorExternBase, track, syncMinutes, std::int32_t, 236),
            QN_PINNED(SensorExternBase, track, syncSeconds, double, 240),
            QN_PINNED(SensorExternBase, track, syncOffset, double, 248),
            QN_PINNED(SensorExternBase, track, currentTime, double, 256),
            QN_PINNED(SensorExternBase, track, timingFaults, qnworld::sensorfile::TimingFaults,
                      264),
            QN_PINNED(SensorExternBase, track, parseError, std::optional<std::string>, 296),
        });
}

// The base's members are measured inside a SensorFlag. They end at byte 21 after the bool at 20,
// and the members of the derived classes start at 24, the next place that suits their alignment.
TEST(HostLayout, SampleMembers) {
    const SensorFlag flag;
    expectPinned("SensorDataBase",
                 {
                     QN_PINNED(SensorDataBase, flag, time, double, 8),
                     QN_PINNED(SensorDataBase, flag, extraValue, std::int32_t, 16),
                     QN_PINNED(SensorDataBase, flag, show, bool, 20),
                 });
    expectPinned("SensorFlag", {
                                   QN_PINNED(SensorFlag, flag, flag, std::int32_t, 24),
                                   QN_PINNED(SensorFlag, flag, redScale, double, 32),
                                   QN_PINNED(SensorFlag, flag, greenScale, double, 40),
                                   QN_PINNED(SensorFlag, flag, blueScale, double, 48),
                               });
    // The matrix runs from 32 to 216, which makes 184 bytes. The same size separates wayMatrix
    // from tracks in the world (256 to 440), so a change to QNTRMatrix shows up in several of
    // these tests at once.
    const SensorAngleAbs angle;
    expectPinned("SensorAngleAbs", {
                                       QN_PINNED(SensorAngleAbs, angle, angle, double, 24),
                                       QN_PINNED(SensorAngleAbs, angle, transform, QNTRMatrix, 32),
                                       QN_PINNED(SensorAngleAbs, angle, unit, std::int32_t, 216),
                                   });
    const SensorPosXYZ position;
    expectPinned("SensorPosXYZ", {
                                     QN_PINNED(SensorPosXYZ, position, x, double, 24),
                                     QN_PINNED(SensorPosXYZ, position, y, double, 32),
                                     QN_PINNED(SensorPosXYZ, position, z, double, 40),
                                 });
    // The matrix again takes 184 bytes, from 24 to 208. The four values at the end are floats, 4
    // bytes apart, where SensorPosXYZ and SensorAngleAbs hold doubles.
    const SensorDataMatrix matrix;
    expectPinned("SensorDataMatrix",
                 {
                     QN_PINNED(SensorDataMatrix, matrix, transform, QNTRMatrix, 24),
                     QN_PINNED(SensorDataMatrix, matrix, flagState, std::int32_t, 208),
                     QN_PINNED(SensorDataMatrix, matrix, redScale, double, 216),
                     QN_PINNED(SensorDataMatrix, matrix, greenScale, double, 224),
                     QN_PINNED(SensorDataMatrix, matrix, blueScale, double, 232),
                     QN_PINNED(SensorDataMatrix, matrix, posX, float, 240),
                     QN_PINNED(SensorDataMatrix, matrix, posY, float, 244),
                     QN_PINNED(SensorDataMatrix, matrix, posZ, float, 248),
                     QN_PINNED(SensorDataMatrix, matrix, angleZ, float, 252),
                 });
}

// The time base is built from a reader, so this test opens a small scan of two lines. The reader
// is declared first and is therefore destroyed after the time base.
TEST(HostLayout, TimeBaseMembers) {
    std::unique_ptr<QNSLinebyline> reader = openReader(timedScan({0, 1000}, 2).build(), u"");
    const SyncDataTime time(reader.get(), 0, 0, 0.0, false);
    // SyncDataBase holds nothing but its virtual-table pointer.
    EXPECT_EQ(sizeof(SyncDataBase), sizeof(void*));
    // The base takes 8 bytes, so cachedLine starts at 8. The stamp at 24 is 4 bytes long and is
    // followed by 4 bytes of padding, because the double after it needs a multiple of 8.
    expectPinned("SyncDataTime",
                 {
                     QN_PINNED(SyncDataTime, time, cachedLine, std::int32_t, 8),
                     QN_PINNED(SyncDataTime, time, lineStartTime, double, 16),
                     QN_PINNED(SyncDataTime, time, firstLineStamp, std::uint32_t, 24),
                     QN_PINNED(SyncDataTime, time, pixelStep, double, 32),
                     QN_PINNED(SyncDataTime, time, timeOffset, double, 40),
                 });
}

// Destructors cannot be pointed to; where one sits shows in the slots of
// the operations after it.
TEST(HostLayout, VirtualOperationsInOrder) {
    // QNBase's destructor (two entries) first, then className, isKindOf,
    // calculateValues.
    EXPECT_EQ(slotOf(&DynamicWorld::className), 17u);
    // Entry 3: 3 times 8 plus 1 is 25. A virtual operation inserted before this one would make it
    // 33.
    EXPECT_EQ(slotOf(&DynamicWorld::isKindOf), 25u);
    EXPECT_EQ(slotOf(&DynamicWorld::calculateValues), 33u);
    // getType, applyToPoint, applyToColour, spare, readXml, then the
    // destructor.
    EXPECT_EQ(slotOf(&SensorDataBase::getType), 1u);
    // These start from entry 0, so no destructor lies in front of them. Moved to the front, its
    // two entries would turn the 1 of getType into 17 and this 9 into 25.
    EXPECT_EQ(slotOf(&SensorDataBase::applyToPoint), 9u);
    EXPECT_EQ(slotOf(&SensorDataBase::applyToColour), 17u);
    EXPECT_EQ(slotOf(&SensorDataBase::spare), 25u);
    EXPECT_EQ(slotOf(&SensorDataBase::readXml), 33u);
    // getTime, getOffset, then the destructor.
    EXPECT_EQ(slotOf(&SyncDataBase::getTime), 1u);
    // Entry 1, directly after getTime; exchanging the two declarations would exchange the figures
    // 1 and 9.
    EXPECT_EQ(slotOf(&SyncDataBase::getOffset), 9u);
}

#undef QN_PINNED

}  // namespace
