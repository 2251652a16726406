#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <algorithm>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "SensorFileText.h"
#include "sensorfile/XmlPrescan.h"

namespace {

using namespace sensortest;

std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string nested(int depth, const std::string& open, const std::string& close) {
    return repeat(open, depth) + repeat(close, depth);
}

const std::string kGood =
    fileXml(sensorXml("AngleZ", "rad"), groupXml("AngleZ", {angleSample(0, 0.5)}));

TEST(Prescan, Verdicts) {
    using qnworld::xmlprescan::Verdict;
    struct Case {
        const char* name;
        std::string bytes;
        Verdict verdict;
    };
    const std::string deep = nested(200, "<a>", "</a>");
    const Case cases[] = {
        {"good file", kGood, Verdict::eTrusted},
        {"nesting at the limit", nested(128, "<a>", "</a>"), Verdict::eTrusted},
        {"nesting beyond the limit", nested(129, "<a>", "</a>"), Verdict::eTooDeep},
        // The parser keeps an element at its level whatever becomes of its
        // tag, so an empty element and a broken tag are as deep as the rest.
        {"empty element at the limit", repeat("<a>", 127) + "<b/>" + repeat("</a>", 127),
         Verdict::eTrusted},
        {"empty element beyond the limit", repeat("<a>", 128) + "<b/>" + repeat("</a>", 128),
         Verdict::eTooDeep},
        {"broken tag beyond the limit", repeat("<a>", 128) + "<se,nsor>", Verdict::eTooDeep},
        {"many siblings are flat", "<a>" + repeat("<b/>", 100000) + "</a>", Verdict::eTrusted},
        {"deep behind a comment", "<!-- -->" + deep, Verdict::eTooDeep},
        {"quoted '>' does not hide depth", "<a x=\">\">" + deep + "</a>", Verdict::eTooDeep},
        {"depth inside a comment is no depth", "<!--" + deep + "-->", Verdict::eTrusted},
        {"depth inside a quoted value is no depth", "<a x=\"" + deep + "\"/>", Verdict::eTrusted},
        {"depth inside CDATA is no depth", "<a><![CDATA[" + deep + "]]></a>", Verdict::eTrusted},
        // A numeric entity runs over the closing quote and the '<' up to the
        // first ';': the parser then sees the elements the quotes seem to hide.
        {"entity runs over a quote",
         "<r><a x=\"&#" + std::string("\" y=\"") + "#5;\">" + deep + "</a></r>", Verdict::eTooDeep},
        {"entity in text runs over tags", "<r>&#x<b y=\"x41;" + deep + "\"/></r>",
         Verdict::eTooDeep},
        // The declaration ends at the first '>' outside its known values.
        {"declaration value hides nothing", "<?xml version=\"1.0>' ?><a x=\"  ><b>\"?>" + deep,
         Verdict::eTooDeep},
        {"unknown construct ends at its first '>'", "<r><!DOCTYPE x \">\">" + deep + "</r>",
         Verdict::eTooDeep},
        {"text outside every element ends the parse", "<!DOCTYPE x \">\">" + deep,
         Verdict::eTrusted},
        {"attributes at the limit", "<a" + repeat(" a=\"1\"", 64) + "/>", Verdict::eTrusted},
        {"too many attributes", "<a" + repeat(" a=\"1\"", 65) + "/>", Verdict::eTooManyAttributes},
        {"NUL byte", std::string("<qn>\0</qn>", 10), Verdict::eNulByte},
        {"cut inside a character", "<qn>\xC3", Verdict::eBadUtf8},
        {"cut inside a 3-byte character", "<?xml version=\"\xEF", Verdict::eBadUtf8},
        {"lead byte before ASCII", "<qn>\xF6</qn>", Verdict::eBadUtf8},
        {"valid UTF-8", "<qn>\xC3\xB6\xE2\x82\xAC</qn>", Verdict::eTrusted},
        {"lone continuation byte", "<qn>\x85</qn>", Verdict::eTrusted},
        {"cut short inside a tag", "<qn><sensors><sen", Verdict::eTrusted},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qnworld::xmlprescan::check(c.bytes).verdict, c.verdict) << c.name;
    }
}

// Every node the parser keeps counts, not only elements: a file of comments
// or processing instructions costs as much memory as one of elements.
TEST(Prescan, NodeCountIsCapped) {
    using qnworld::xmlprescan::Verdict;
    struct Case {
        const char* name;
        std::string bytes;
        Verdict verdict;
    };
    const Case cases[] = {
        {"elements at the cap", "<a>" + repeat("<b/>", 9) + "</a>", Verdict::eTrusted},
        {"elements beyond the cap", "<a>" + repeat("<b/>", 10) + "</a>", Verdict::eTooManyNodes},
        {"comments", repeat("<!---->", 11), Verdict::eTooManyNodes},
        {"processing instructions", "<a>" + repeat("<?p?>", 10) + "</a>", Verdict::eTooManyNodes},
        {"CDATA sections", "<a>" + repeat("<![CDATA[x]]>", 10) + "</a>", Verdict::eTooManyNodes},
        {"text runs between elements", "<a>" + repeat("x<b/>", 5) + "</a>", Verdict::eTooManyNodes},
        {"blanks between elements are no nodes", "<a>" + repeat(" <b/>\n", 9) + "</a>",
         Verdict::eTrusted},
        // Outside UTF-8 mode the parser keeps a byte order mark as text.
        {"byte order marks between elements", "<a>" + repeat("\xEF\xBB\xBF<b/>", 5) + "</a>",
         Verdict::eTooManyNodes},
        // The parser keeps every attribute as a node: a file of elements
        // with many attributes each costs memory by its attributes.
        {"attributes at the cap", "<a x=\"1\" y='2'>" + repeat("<b/>", 7) + "</a>",
         Verdict::eTrusted},
        {"attributes beyond the cap", "<a>" + repeat("<b x=\"1\"/>", 5) + "</a>",
         Verdict::eTooManyNodes},
        {"unquoted attributes count too", "<a>" + repeat("<b x=1 />", 5) + "</a>",
         Verdict::eTooManyNodes},
        {"end tags are no nodes", "<?xml version=\"1.0\"?><a>" + repeat("<b></b>", 8) + "</a>",
         Verdict::eTrusted},
    };
    qnworld::xmlprescan::Limits limits;
    limits.maxNodes = 10;
    for (const Case& c : cases) {
        EXPECT_EQ(qnworld::xmlprescan::check(c.bytes, limits).verdict, c.verdict) << c.name;
    }
}

// What the parser keeps of `bytes`, walked without recursion.
struct Tree {
    std::int32_t depth = 0;       // of the deepest element
    std::int32_t attributes = 0;  // most on one element
    std::int64_t nodes = 0;       // attributes included
};

Tree treeOf(const std::string& bytes) {
    TiXmlDocument document;
    document.Parse(bytes.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    Tree tree;
    std::vector<std::pair<const TiXmlNode*, std::int32_t>> pending;
    for (const TiXmlNode* n = document.FirstChild(); n != nullptr; n = n->NextSibling())
        pending.emplace_back(n, 1);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        ++tree.nodes;
        if (const TiXmlElement* element = node->ToElement()) {
            tree.depth = std::max(tree.depth, depth);
            std::int32_t attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
                ++attributes;
            tree.nodes += attributes;
            tree.attributes = std::max(tree.attributes, attributes);
        }
        for (const TiXmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
            pending.emplace_back(c, depth + 1);
    }
    return tree;
}

// Whatever the check trusts, the parser's tree keeps within the limits;
// among the cases, inputs that once broke that (the parser keeps an element
// whose tag it gives up on).
TEST(Prescan, TrustedBytesKeepTheParsersTreeWithinTheLimits) {
    using qnworld::xmlprescan::Verdict;
    qnworld::xmlprescan::Limits limits;
    limits.maxDepth = 6;
    limits.maxAttributes = 3;
    limits.maxNodes = 40;
    const struct {
        const char* name;
        std::string bytes;
        Verdict verdict;
    } cases[] = {
        {"six levels", nested(6, "<a>", "</a>"), Verdict::eTrusted},
        {"an empty element on the seventh", repeat("<a>", 6) + "<b/>", Verdict::eTooDeep},
        {"a broken tag on the seventh", repeat("<a>", 6) + "<b,", Verdict::eTooDeep},
        {"a broken tag in a sensor file",
         "<qn><sensors><sensor><sensor>\n<qn>\n  <sensors>\n   $<se,nsor>\n      "
         "<sensor_id>Anc h=\"0\" m=\"1\" s=\"0.5\">time</sensor:sync></sensoseSSSSSSSSSnc>"
         "<sensor:id>PPS</sensor:id><sensor:start>1.0</sensorng:staleZ</sre",
         Verdict::eTooDeep},
        {"three attributes", "<a x='1' y=2 z=\"3\"/>", Verdict::eTrusted},
        {"a fourth attribute, unquoted", "<a x='1' y=2 z=\"3\" w=4/>", Verdict::eTooManyAttributes},
        {"attributes count as nodes", repeat("<a x='1' y='2' z='3'/>", 10) + "<a/>",
         Verdict::eTooManyNodes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qnworld::xmlprescan::Outcome checked = qnworld::xmlprescan::check(c.bytes, limits);
        EXPECT_EQ(checked.verdict, c.verdict);
        if (checked.verdict != Verdict::eTrusted) continue;
        const Tree tree = treeOf(c.bytes.substr(0, checked.trustedBytes));
        EXPECT_LE(tree.depth, limits.maxDepth);
        EXPECT_LE(tree.attributes, limits.maxAttributes);
        EXPECT_LE(tree.nodes, limits.maxNodes);
    }
}

// One character of every byte class: each byte below 0xC0 alone (ASCII,
// stray continuation bytes), each lead byte with its continuation bytes,
// and the three-byte characters the parser skips as blanks in UTF-8 mode.
std::vector<std::string> everyByteClass() {
    std::vector<std::string> classes;
    for (int b = 1; b < 0xC0; ++b) classes.emplace_back(1, static_cast<char>(b));
    for (int b = 0xC0; b <= 0xFF; ++b) {
        const std::size_t continuations = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        classes.push_back(std::string(1, static_cast<char>(b)) +
                          std::string(continuations, '\x80'));
        classes.push_back(std::string(1, static_cast<char>(b)) +
                          std::string(continuations, '\xBF'));
    }
    for (const char* blank : {"\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBA"}) {
        classes.emplace_back(blank);
    }
    return classes;
}

// Every byte class right after '<', right after '</' and inside a name, in
// legacy and UTF-8 mode, in front of what the limits bound: the check
// refuses, or the parser's tree of the bytes it may be given keeps within
// the limits. Before the check stopped where the parser skips U+FFFE and
// U+FFFF after '<', and trusted everything behind them.
TEST(Prescan, EveryByteClassBeforeBoundedContentKeepsTheTreeWithinTheLimits) {
    qnworld::xmlprescan::Limits limits;
    limits.maxDepth = 6;
    limits.maxAttributes = 3;
    limits.maxNodes = 40;
    const struct {
        const char* name;
        std::string bytes;
    } payloads[] = {
        {"deep", nested(8, "<a>", "</a>")},
        {"many attributes", "<a" + repeat(" a=\"1\"", 5) + "/>"},
        {"many nodes", repeat("<b/>", 50)},
    };
    const auto places = [](const std::string& c) {
        return std::vector<std::pair<const char*, std::string>>{
            {"after '<'", "<" + c + " a>"},
            {"after '<' inside an element", "<r><" + c + " a>"},
            {"after '</'", "<r><a></" + c + "a>"},
            {"inside a name", "<r><a" + c + "b>"},
            {"inside an attribute name", "<r><a b" + c + "c='1'>"},
        };
    };
    for (const char* prologue : {"", "\xEF\xBB\xBF", "<?xml version=\"1.0\"?>"}) {
        for (const std::string& c : everyByteClass()) {
            for (const auto& [place, head] : places(c)) {
                for (const auto& payload : payloads) {
                    const std::string bytes = prologue + head + payload.bytes;
                    const qnworld::xmlprescan::Outcome checked =
                        qnworld::xmlprescan::check(bytes, limits);
                    if (checked.verdict != qnworld::xmlprescan::Verdict::eTrusted) continue;
                    ASSERT_LE(checked.trustedBytes, bytes.size());
                    const Tree tree = treeOf(bytes.substr(0, checked.trustedBytes));
                    const auto where = [&] {
                        std::string hex;
                        for (const char b : c)
                            hex += std::to_string(static_cast<unsigned char>(b)) + ' ';
                        return std::string(place) + ", bytes " + hex + "before " + payload.name +
                               ", prologue " + std::to_string(std::string(prologue).size());
                    };
                    EXPECT_LE(tree.depth, limits.maxDepth) << where();
                    EXPECT_LE(tree.attributes, limits.maxAttributes) << where();
                    EXPECT_LE(tree.nodes, limits.maxNodes) << where();
                }
            }
        }
    }
}

// The noncharacter U+FFFF before a name, then what the limits bound: refused
// by the same guard as without it.
TEST(Prescan, NoncharactersAfterTheTagOpenHideNothing) {
    using qnworld::xmlprescan::Verdict;
    const std::string prefix = "<\xEF\xBF\xBF \xEF\xBF\xBA>";
    const struct {
        const char* name;
        std::string bytes;
        Verdict verdict;
    } cases[] = {
        {"deep nesting", prefix + nested(200, "<a>", "</a>"), Verdict::eTooDeep},
        {"many attributes", prefix + "<a" + repeat(" a=\"1\"", 65) + "/>",
         Verdict::eTooManyAttributes},
        {"in UTF-8 mode", "<?xml version=\"1.0\"?>" + prefix + nested(200, "<a>", "</a>"),
         Verdict::eTooDeep},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qnworld::xmlprescan::check(c.bytes).verdict, c.verdict) << c.name;
    }
}

// Where the check stops, the parser is given only the bytes before: a stop
// the parser would not share leaves it an unfinished document, not one it
// reads on.
TEST(Prescan, TheParserIsGivenOnlyTheBytesBeforeAStop) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t trusted;
    } cases[] = {
        {"whole document", kGood, kGood.size()},
        {"text after the root", "<a/>junk<b/>", 4},
        {"broken attribute", "<r><a b=\"1\" c><x/></a></r>", 13},
        {"name missing after blanks", "<r><\xEF\xBF\xBF ><x/></r>", 8},
        {"unfinished comment runs to the end", "<r><!-- <a>", 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qnworld::xmlprescan::check(c.bytes).trustedBytes, c.trusted) << c.name;
    }
}

TEST(Prescan, LineEndsAreNormalised) {
    std::string bytes = "a\r\nb\rc\n\r\n";
    qnworld::xmlprescan::normaliseLineEnds(bytes);
    EXPECT_EQ(bytes, "a\nb\nc\n\n");
}

}  // namespace
