// The codec writes and reads little-endian whatever the machine's order:
// fixed byte patterns, not round trips alone, so a codec that used the host
// order on a little-endian machine and swapped on a big-endian one would
// still be caught by the patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/LittleEndian.h"

namespace {

namespace le = qnworld::le;
using Bytes = std::vector<std::uint8_t>;

TEST(LittleEndian, BufferWritesLeastSignificantByteFirst) {
    le::Buffer b;
    b.u8(0xAB);
    b.u16(0x1234);
    b.u32(0x89ABCDEFu);
    b.u64(0x0102030405060708ull);
    b.i16(-2);
    b.i32(-1);
    b.f64(1.0);    // 0x3FF0000000000000
    b.f32(-2.0f);  // 0xC0000000
    const Bytes expected = {0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0x08, 0x07, 0x06, 0x05,
                            0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0xC0};
    EXPECT_EQ(b.bytes(), expected);
}

TEST(LittleEndian, LoadsReadWhatTheBufferWrote) {
    le::Buffer b;
    b.u16(0xBEEF);
    b.u32(0xDEADBEEFu);
    b.u64(0xFEDCBA9876543210ull);
    b.f32(std::numeric_limits<float>::denorm_min());
    b.f64(-0.0);
    b.f64(std::nan(""));
    const std::uint8_t* p = b.bytes().data();
    EXPECT_EQ(le::load16(p), 0xBEEF);
    EXPECT_EQ(le::load32(p + 2), 0xDEADBEEFu);
    EXPECT_EQ(le::load64(p + 6), 0xFEDCBA9876543210ull);
    EXPECT_EQ(le::loadF32(p + 14), std::numeric_limits<float>::denorm_min());
    EXPECT_TRUE(std::signbit(le::loadF64(p + 18)));
    EXPECT_TRUE(std::isnan(le::loadF64(p + 26)));
}

TEST(LittleEndian, TextIsCutOrPaddedAndPatchesStayInside) {
    le::Buffer b;
    b.fixedText("LASF-and-more", 4);
    b.fixedText("ab", 4);
    b.u64(0);
    b.patch64(8, 0x1122334455667788ull);
    b.patch64(9, 1);  // would pass the end: ignored
    const Bytes expected = {'L',  'A',  'S',  'F',  'a',  'b',  0,    0,
                            0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(b.bytes(), expected);
    std::uint8_t raw[8] = {};
    le::store32(raw, 0x01020304u);
    le::store64(raw, le::load64(raw));
    EXPECT_EQ(raw[0], 0x04);
    EXPECT_EQ(raw[3], 0x01);
    // The float stores are the bits of the value, as f32 and f64 append them.
    le::Buffer floats;
    floats.f64(-1.5e300);
    floats.f32(-0.0f);
    std::uint8_t stored[12] = {};
    le::storeF64(stored, -1.5e300);
    le::storeF32(stored + 8, -0.0f);
    EXPECT_EQ(Bytes(stored, stored + 12), floats.bytes());
}

}  // namespace
