// Differential fuzz target for the prescan against the XML parser. The
// bytes are a small program that writes a document, so that every byte
// class (ASCII, stray continuation bytes, every lead byte with its
// continuation, the byte order mark and the noncharacters U+FFFE, U+FFFF)
// lands where the two must agree: right after '<', right after '</' and
// inside names, in legacy and in UTF-8 mode, before deep nesting, many
// attributes or many nodes. Under small limits:
// - whenever the prescan trusts the document, the tree the parser builds
//   of the bytes it is given (the trusted bytes) keeps within the limits;
// - where the prescan stopped before the end and the parser reads the
//   trusted bytes without an error, the parser reads the whole document to
//   the same tree: a cut the parser would not share always shows as an
//   error, never as a quietly shorter document.
// Any difference aborts. Seeds: corpus/xml_prescan/.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "sensorfile/XmlPrescan.h"

namespace {

// One character of the byte class `selector` picks: bytes below 0xC0 alone
// (NUL as a blank, which the encoding check would refuse anyway), a lead
// byte with the continuation bytes it asks for.
std::string characterOf(std::uint8_t selector, std::uint8_t variant) {
    if (selector == 0) return " ";
    if (selector < 0xC0) return std::string(1, static_cast<char>(selector));
    std::string out(1, static_cast<char>(selector));
    if (selector == 0xEF) {
        static const char* const kSpecials[] = {"\xBB\xBF", "\xBF\xBE", "\xBF\xBF", "\xBF\xBA"};
        return out + kSpecials[variant % 4];
    }
    const int continuations = selector < 0xE0 ? 1 : selector < 0xF0 ? 2 : 3;
    const char continuation = (variant & 1) != 0 ? '\xBF' : '\x80';
    return out + std::string(static_cast<std::size_t>(continuations), continuation);
}

std::string documentOf(const std::uint8_t* data, std::size_t size) {
    static const char* const kPrologues[] = {"", "\xEF\xBB\xBF", "<?xml version=\"1.0\"?>",
                                             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"};
    std::string out = kPrologues[size > 0 ? data[0] % 4 : 0];
    std::size_t i = 1;
    const auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const std::uint8_t op = next();
        switch (op % 10) {
            case 0: {
                const std::uint8_t c = next();
                out += "<" + characterOf(c, op) + "a";
                break;
            }
            case 1: {
                const std::uint8_t c = next();
                out += "</" + characterOf(c, op) + "a>";
                break;
            }
            case 2: {
                const std::uint8_t c = next();
                out += "<a" + characterOf(c, op) + "b";
                break;
            }
            case 3:
                out += '>';
                break;
            case 4:
                out += characterOf(next(), op);
                break;
            case 5:
                out += " x='1'";
                break;
            case 6:
                out += std::string(static_cast<std::size_t>(next() % 16), ' ') + "<a>";
                for (int k = next() % 32; k > 0; --k) out += "<a>";
                break;
            case 7:
                out += "/>";
                break;
            case 8:
                for (int k = next() % 32; k > 0; --k) out += " y='2'";
                break;
            default:
                for (int k = next() % 64; k > 0; --k) out += "<b/>";
                break;
        }
    }
    return out;
}

struct TreeSize {
    std::int64_t nodes = 0;
    std::int32_t depth = 0;
    std::int32_t attributes = 0;  // most on one element
};

// The tree as a size and a text (node kinds, values, attributes, depths),
// walked without recursion.
TreeSize walk(const TiXmlDocument& document, std::string& text) {
    TreeSize size;
    std::vector<std::pair<const TiXmlNode*, std::int32_t>> pending;
    for (const TiXmlNode* n = document.LastChild(); n != nullptr; n = n->PreviousSibling()) {
        pending.emplace_back(n, 1);
    }
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        ++size.nodes;
        text += std::to_string(depth) + ':' + std::to_string(node->Type()) + ':' + node->ValueStr();
        if (const TiXmlElement* element = node->ToElement()) {
            if (depth > size.depth) size.depth = depth;
            std::int32_t attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
                ++attributes;
                text += ' ' + a->NameTStr() + '=' + a->ValueStr();
            }
            size.nodes += attributes;
            if (attributes > size.attributes) size.attributes = attributes;
        }
        text += '\n';
        for (const TiXmlNode* c = node->LastChild(); c != nullptr; c = c->PreviousSibling()) {
            pending.emplace_back(c, depth + 1);
        }
    }
    return size;
}

struct Parsed {
    TreeSize size;
    std::string tree;
    bool error = false;
};

Parsed parsed(std::string bytes) {
    qnworld::xmlprescan::normaliseLineEnds(bytes);
    TiXmlDocument document;
    document.Parse(bytes.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    Parsed out;
    out.size = walk(document, out.tree);
    out.error = document.Error();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return 0;
    const std::string document = documentOf(data, size);
    qnworld::xmlprescan::Limits limits;
    limits.maxDepth = 6;
    limits.maxAttributes = 3;
    limits.maxNodes = 40;
    const qnworld::xmlprescan::Outcome checked = qnworld::xmlprescan::check(document, limits);
    if (checked.verdict != qnworld::xmlprescan::Verdict::eTrusted) return 0;
    const Parsed given = parsed(document.substr(0, checked.trustedBytes));
    if (given.size.depth > limits.maxDepth || given.size.attributes > limits.maxAttributes ||
        given.size.nodes > limits.maxNodes) {
        std::abort();
    }
    // The whole document is parsed only while its nesting cannot exhaust
    // the parser's stack, even under the sanitizers.
    if (checked.trustedBytes < document.size() && document.size() <= 8192 && !given.error &&
        parsed(document).tree != given.tree) {
        std::abort();
    }
    return 0;
}
