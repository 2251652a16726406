// Differential fuzz target for the sensor position file reader:
// - the fast path (plain data groups read from the bytes, a skeleton through
//   the XML parser) must give the same Content, or the same refusal, as the
//   whole document through the XML parser;
// - the guards must hold for the tree the XML parser builds: whenever the
//   check trusts the bytes under small limits, the parser's tree of the
//   bytes it is given keeps within them (depth, attributes on one element, and nodes counting
//   every element, text, comment, other construct and attribute).
// Any difference aborts. Seeds: corpus/sensor_paths/.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sensorfile/ParseSensorFile.h"
#include "sensorfile/XmlPrescan.h"

namespace {

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class Sample, class Same>
bool sameGroup(const qnworld::sensorfile::Group<Sample>& a,
               const qnworld::sensorfile::Group<Sample>& b, Same sameSample) {
    if (a.found != b.found || a.samples.size() != b.samples.size()) return false;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        if (!sameSample(a.samples[i], b.samples[i])) return false;
    }
    return true;
}

bool sameContent(const qnworld::sensorfile::Content& a, const qnworld::sensorfile::Content& b) {
    if (a.sensors.size() != b.sensors.size()) return false;
    for (std::size_t i = 0; i < a.sensors.size(); ++i) {
        const qnworld::sensorfile::Declaration& p = a.sensors[i];
        const qnworld::sensorfile::Declaration& q = b.sensors[i];
        if (p.id != q.id || p.kind != q.kind || p.hasResolution != q.hasResolution ||
            p.resolution != q.resolution || p.hasUnit != q.hasUnit || p.unitText != q.unitText ||
            p.unit != q.unit || p.use != q.use || p.hasSync != q.hasSync ||
            p.syncName != q.syncName || p.syncHours != q.syncHours ||
            p.syncMinutes != q.syncMinutes || !same(p.syncSeconds, q.syncSeconds)) {
            return false;
        }
    }
    const auto angle = [](const qnworld::sensorfile::AngleSample& p,
                          const qnworld::sensorfile::AngleSample& q) {
        return same(p.time, q.time) && same(p.angle, q.angle) && p.timed == q.timed;
    };
    const auto position = [](const qnworld::sensorfile::PositionSample& p,
                             const qnworld::sensorfile::PositionSample& q) {
        return same(p.time, q.time) && same(p.x, q.x) && same(p.y, q.y) && same(p.z, q.z);
    };
    const auto flag = [](const qnworld::sensorfile::FlagSample& p,
                         const qnworld::sensorfile::FlagSample& q) {
        return same(p.time, q.time) && p.flag == q.flag;
    };
    const qnworld::sensorfile::Pps& p = a.pps;
    const qnworld::sensorfile::Pps& q = b.pps;
    return sameGroup(a.angles, b.angles, angle) && sameGroup(a.positions, b.positions, position) &&
           sameGroup(a.flags, b.flags, flag) && p.present == q.present && p.idIsPps == q.idIsPps &&
           p.use == q.use && p.show == q.show && p.useTime == q.useTime &&
           p.hasStart == q.hasStart && p.hasStop == q.hasStop && same(p.start, q.start) &&
           same(p.stop, q.stop);
}

struct TreeSize {
    std::int64_t nodes = 0;
    std::int32_t depth = 0;
    std::int32_t attributes = 0;  // most on one element
};

// Walked without recursion: the tree may be deep.
TreeSize measure(const TiXmlDocument& document) {
    TreeSize size;
    std::vector<std::pair<const TiXmlNode*, std::int32_t>> pending;
    for (const TiXmlNode* n = document.FirstChild(); n != nullptr; n = n->NextSibling()) {
        pending.emplace_back(n, 1);
    }
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        ++size.nodes;
        if (const TiXmlElement* element = node->ToElement()) {
            if (depth > size.depth) size.depth = depth;
            std::int32_t attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
                ++attributes;
            }
            size.nodes += attributes;
            if (attributes > size.attributes) size.attributes = attributes;
        }
        for (const TiXmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
            pending.emplace_back(c, depth + 1);
        }
    }
    return size;
}

void checkGuards(const std::string& bytes) {
    qnworld::xmlprescan::Limits limits;
    limits.maxDepth = 6;
    limits.maxAttributes = 3;
    limits.maxNodes = 40;
    const qnworld::xmlprescan::Outcome checked = qnworld::xmlprescan::check(bytes, limits);
    if (checked.verdict != qnworld::xmlprescan::Verdict::eTrusted) return;
    std::string normalised = bytes.substr(0, checked.trustedBytes);
    qnworld::xmlprescan::normaliseLineEnds(normalised);
    TiXmlDocument document;
    document.Parse(normalised.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const TreeSize size = measure(document);
    if (size.depth > limits.maxDepth || size.attributes > limits.maxAttributes ||
        size.nodes > limits.maxNodes) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    qnworld::sensorfile::Content fast;
    qnworld::sensorfile::Content whole;
    const qnworld::sensorfile::Refusal a =
        qnworld::sensorfile::parse(bytes.data(), bytes.size(), fast, nullptr, nullptr);
    const qnworld::sensorfile::Refusal b =
        qnworld::sensorfile::parseWholeDocument(std::string(bytes), whole);
    if (a != b || (a == qnworld::sensorfile::Refusal::eNone && !sameContent(fast, whole)))
        std::abort();
    checkGuards(bytes);
    return 0;
}
