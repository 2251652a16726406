// The memory the sensor file reader holds, per byte of the file, for the
// forms of input that cost the most: every allocation of this program (the
// XML parser's included) goes through the counting operators below, so the
// peak of what is held while a file is parsed is known exactly, in the
// allocator's chunks.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "sensorfile/ParseSensorFile.h"
#include "sensorfile/XmlPrescan.h"

namespace {

std::size_t gLive = 0;
std::size_t gPeak = 0;

// What a block costs the allocator: its usable size and the chunk header.
std::size_t cost(void* p) { return malloc_usable_size(p) + sizeof(std::size_t); }

void* allocate(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    gLive += cost(p);
    if (gLive > gPeak) gPeak = gLive;
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    gLive -= cost(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

// The documented bounds (docs/sensor-position-file.md): memory held while a
// file is parsed, beyond the file's own bytes, per byte of the file and per
// node the check lets the parser keep (so that the node cap bounds the
// whole).
constexpr double kMaxHeldPerByte = 84.0;
constexpr double kMaxHeldPerNode = 240.0;

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// `count` attributes with names as short as they can be, none repeated (the
// parser stops at a repeated name): `before` name `after` each.
std::string attributes(const std::string& before, const std::string& after,
                       std::size_t count = 64) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name =
            i < letters.size() ? letters.substr(i, 1) : "a" + letters.substr(i - letters.size(), 1);
        out += before + name + after;
    }
    return out;
}

// A file whose `sensors` element holds `body`, and whose only data group
// holds `samples`.
std::string sensorFile(const std::string& body, const std::string& samples = "") {
    return "<qn><sensors><sensor><sensor_id>PosXYZ</sensor_id><sensor_sync>time</sensor_sync>"
           "</sensor>" +
           body + "</sensors><datas><data id=\"PosXYZ\">" + samples + "</data></datas></qn>";
}

// Peak bytes held while `bytes` are parsed.
std::size_t heldWhileParsing(const std::string& bytes, qnworld::sensorfile::Refusal& refusal) {
    qnworld::sensorfile::Content content;
    const std::size_t before = gLive;
    gPeak = gLive;
    refusal = qnworld::sensorfile::parse(bytes.data(), bytes.size(), content, nullptr, nullptr);
    return gPeak - before;
}

// Each form packs as many of one kind of node (or sample) into the bytes as
// the parser allows; 200,000 of them keep far inside the node cap.
TEST(SensorReaderMemory, HeldPerByteAndPerNodeStayWithinTheBounds) {
    constexpr std::size_t n = 200'000;
    const struct {
        const char* name;
        std::string bytes;
        // What the parser keeps of them; 0 where samples are held as well.
        std::size_t nodes;
    } cases[] = {
        {"empty elements", sensorFile(repeat("<a/>", n)), n},
        {"unknown constructs", sensorFile(repeat("<>", n)), n},
        {"attributes, 64 an element",
         sensorFile(repeat("<a" + attributes(" ", "=1") + "/>", n / 64)), n / 64 * 65},
        {"attributes with quoted values",
         sensorFile(repeat("<a " + attributes("", "=''") + "/>", n / 64)), n / 64 * 65},
        {"texts between elements", sensorFile(repeat("x<a/>", n)), 2 * n},
        {"texts between unknown constructs", sensorFile(repeat("x<>", n)), 2 * n},
        {"comments", sensorFile(repeat("<!---->", n)), n},
        {"CDATA sections", sensorFile(repeat("<![CDATA[]]>", n)), n},
        {"declarations", sensorFile(repeat("<?xml>", n)), n},
        {"elements nested in turn", sensorFile(repeat("<a><b/></a>", n)), 2 * n},
        {"plain samples", sensorFile("", repeat("<s/>", n)), 0},
        {"plain timed samples", sensorFile("", repeat("<s><data_sync value=\"1\"/></s>", n)), 0},
        // A sample that is not in the plain form sends the whole document
        // through the parser.
        {"samples read as a document", sensorFile("", "<!---->" + repeat("<s/>", n)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qnworld::sensorfile::Refusal refusal = qnworld::sensorfile::Refusal::eNone;
        const std::size_t held = heldWhileParsing(c.bytes, refusal);
        EXPECT_EQ(refusal, qnworld::sensorfile::Refusal::eNone);
        EXPECT_LE(static_cast<double>(held) / static_cast<double>(c.bytes.size()), kMaxHeldPerByte)
            << held << " bytes held for " << c.bytes.size();
        if (c.nodes > 0) {
            EXPECT_LE(static_cast<double>(held) / static_cast<double>(c.nodes), kMaxHeldPerNode)
                << held << " bytes held for " << c.nodes << " nodes";
        }
    }
}

// Elements of 60 attributes each, just beyond the node cap: 75 MB that the
// parser would hold at some 2.4 GB. The check refuses them before the
// parser sees a byte, so next to nothing is held.
TEST(SensorReaderMemory, AttributesBeyondTheNodeCapAreRefusedBeforeTheParse) {
    const std::string element = "<a" + attributes(" ", "=1", 60) + "/>";
    const std::string bytes = sensorFile(
        repeat(element, static_cast<std::size_t>(qnworld::xmlprescan::Limits().maxNodes / 61 + 1)));
    qnworld::sensorfile::Refusal refusal = qnworld::sensorfile::Refusal::eNone;
    const std::size_t held = heldWhileParsing(bytes, refusal);
    EXPECT_EQ(refusal, qnworld::sensorfile::Refusal::eTooManyNodes);
    EXPECT_LT(held, std::size_t{1} << 20);
}

}  // namespace
