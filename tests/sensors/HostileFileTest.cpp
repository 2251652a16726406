/*
 * Feeds damaged, oversized and otherwise hostile XML to the sensor file reading and checks that it
 * is refused or read as far as it goes. The first part runs xmlprescan::check on bytes in memory,
 * with default or lowered limits, and measures the tree TinyXML builds from bytes the check
 * accepts. The second part reads paths through SensorFileFixture and looks at the result, the
 * world's tracks and flags, and the log. The last test reads an ordinary file under a decimal
 * comma locale, because C number parsing follows the process locale.
 */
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

#include "SensorFileFixture.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/XmlPrescan.h"

namespace {

using namespace sensortest;

std::string repeat(const std::string& s, int n) {
    std::string out;
    // The final size is known, so one allocation serves even 100000 copies. A negative n would
    // become a huge size in the cast, so n has to be zero or more.
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Puts all open tags before all end tags, so a depth of 2 gives one element inside another and the
// deepest is on level 2.
std::string nested(int depth, const std::string& open, const std::string& close) {
    return repeat(open, depth) + repeat(close, depth);
}

// A file that reads without error. Cases below cut it or put bytes into it, so that the damage is
// the only reason for a refusal.
const std::string kGood =
    fileXml(sensorXml("AngleZ", "rad"), groupXml("AngleZ", {angleSample(0, 0.5)}));

// Runs with the default limits, and the cases stand on both sides of them: 128 levels pass and 129
// fail, 64 attributes pass and 65 fail.
TEST(Prescan, Verdicts) {
    using xmlprescan::Verdict;
    struct Case {
        const char* name;
        std::string bytes;
        Verdict verdict;
    };
    // At 200 levels this is beyond the limit of 128 wherever it counts as markup. The verdict on a
    // case that wraps it therefore tells whether the check saw elements there or skipped them as
    // content.
    const std::string deep = nested(200, "<a>", "</a>");
    // An empty element takes a level of its own: 127 open tags plus one make 128 and pass, 128
    // plus one make 129 and fail. The NUL case gives its length of 10, because the string would
    // otherwise end at the zero byte. A lead byte without its continuation is refused, while a
    // continuation byte alone passes.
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
        EXPECT_EQ(xmlprescan::check(c.bytes), c.verdict) << c.name;
    }
}

// Every node the parser keeps counts, not only elements: a file of comments
// or processing instructions costs as much memory as one of elements.
TEST(Prescan, NodeCountIsCapped) {
    using xmlprescan::Verdict;
    struct Case {
        const char* name;
        std::string bytes;
        Verdict verdict;
    };
    // Counted against a cap of 10: a root with nine children makes 10 and passes, with ten it
    // makes 11. Five runs of text, five elements and the root are 11 as well. A root with two
    // attributes and seven children makes 10, five children with an attribute each and the root
    // 11. The declaration counts too: 1 + 1 + 8 = 10.
    const Case cases[] = {
        {"elements at the cap", "<a>" + repeat("<b/>", 9) + "</a>", Verdict::eTrusted},
        {"elements beyond the cap", "<a>" + repeat("<b/>", 10) + "</a>", Verdict::eTooManyNodes},
        {"comments", repeat("<!---->", 11), Verdict::eTooManyNodes},
        {"processing instructions", "<a>" + repeat("<?p?>", 10) + "</a>", Verdict::eTooManyNodes},
        {"CDATA sections", "<a>" + repeat("<![CDATA[x]]>", 10) + "</a>", Verdict::eTooManyNodes},
        {"text runs between elements", "<a>" + repeat("x<b/>", 5) + "</a>", Verdict::eTooManyNodes},
        {"blanks between elements are no nodes", "<a>" + repeat(" <b/>\n", 9) + "</a>",
         Verdict::eTrusted},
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
    xmlprescan::Limits limits;
    // Low enough to count the inputs by hand. The other limits keep their defaults, which these
    // inputs stay below, so a refusal can only come from the node count.
    limits.maxNodes = 10;
    for (const Case& c : cases) {
        EXPECT_EQ(xmlprescan::check(c.bytes, limits), c.verdict) << c.name;
    }
}

// What the parser keeps of `bytes`, walked without recursion.
struct Tree {
    std::int32_t depth = 0;       // of the deepest element
    std::int32_t attributes = 0;  // most on one element
    std::int64_t nodes = 0;       // attributes included
};

// Measures what TinyXML itself builds, so the check is held against the real parser. The parse
// result is not looked at: after an error the document still holds the nodes made so far, and
// those are what counts. TinyXML parses nested elements by recursion, so the caller passes only
// bytes that the check has accepted.
Tree treeOf(const std::string& bytes) {
    TiXmlDocument document;
    document.Parse(bytes.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    Tree tree;
    // A stack of nodes still to visit, each with its level. Nodes directly under the document
    // start at level 1, and the document itself is not counted.
    std::vector<std::pair<const TiXmlNode*, std::int32_t>> pending;
    for (const TiXmlNode* n = document.FirstChild(); n != nullptr; n = n->NextSibling())
        pending.emplace_back(n, 1);
    while (!pending.empty()) {
        // This copies the pair, which matters because pop_back destroys the entry in the vector.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        ++tree.nodes;
        // Comments, text and declarations give null here: they count as nodes but add neither
        // depth nor attributes.
        if (const TiXmlElement* element = node->ToElement()) {
            tree.depth = std::max(tree.depth, depth);
            std::int32_t attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
                ++attributes;
            // An element with three attributes thus adds 4 to the total, in step with how the
            // check counts.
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
    using xmlprescan::Verdict;
    xmlprescan::Limits limits;
    limits.maxDepth = 6;
    limits.maxAttributes = 3;
    // Ten elements with three attributes each make 40 nodes and would just fit; the extra empty
    // element in the last case makes 41.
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
        EXPECT_EQ(xmlprescan::check(c.bytes, limits), c.verdict);
        // The limits are promised only for accepted bytes, so a refused case ends here and is not
        // parsed.
        if (xmlprescan::check(c.bytes, limits) != Verdict::eTrusted) continue;
        const Tree tree = treeOf(c.bytes);
        // Upper bounds and not equality: the check may count more than the parser keeps, but
        // counting less would let a tree grow past the limits.
        EXPECT_LE(tree.depth, limits.maxDepth);
        EXPECT_LE(tree.attributes, limits.maxAttributes);
        EXPECT_LE(tree.nodes, limits.maxNodes);
    }
}

TEST(Prescan, LineEndsAreNormalised) {
    // CR LF and a lone CR each become one line feed. The LF followed by CR LF at the end is two
    // line ends and stays two.
    std::string bytes = "a\r\nb\rc\n\r\n";
    xmlprescan::normaliseLineEnds(bytes);
    EXPECT_EQ(bytes, "a\nb\nc\n\n");
}

// Hostile files take the error path (or are read as far as they are sound)
// and never crash, hang or abort.
TEST(ReadSensorsHostile, FilesThatCannotBeTrusted) {
    struct Case {
        const char* name;
        std::string bytes;
        // What the read returns. It is also true for a file that breaks off behind its sensors,
        // which is read up to the break.
        bool result;
    };
    const std::string ok = kGood;
    // Damage near the end does not refuse a file: 30 bytes cut from the good one still leave a
    // track. Damage that the check rejects refuses all of it, wherever it stands. The repeated
    // sensor is small as text, but 2100 declarations over 1000 samples multiply to 2.1 million.
    const Case cases[] = {
        {"cut short inside a character", ok.substr(0, 60) + "\xC3", false},
        {"deep nesting", "<qn>" + nested(100000, "<a>", "</a>") + "</qn>", false},
        {"deep nesting cut short", "<qn>" + repeat("<a>", 100000), false},
        {"thousands of attributes",
         "<qn" +
             [] {
                 std::string a;
                 // Numbered names keep the attributes distinct, so that their number is tested and
                 // not a repeated name.
                 for (int i = 0; i < 50000; ++i) a += " a" + std::to_string(i) + "=\"1\"";
                 return a;
             }() +
             "/>",
         false},
        {"NUL byte", ok.substr(0, 40) + std::string(1, '\0') + ok.substr(40), false},
        {"invalid UTF-8 in a value", fileXml(sensorXml("AngleZ", "r\xFF"), ""), false},
        {"BOM and garbage", "\xEF\xBB\xBF garbage", false},
        {"not well formed after the sensors",
         "<qn><sensors>" + sensorXml("AngleZ") + "</sensors><datas><data id=\"AngleZ\"><s>" +
             angleSample(0, 1) + "</s></dat></qn>",
         true},
        {"cut short in the samples", ok.substr(0, ok.size() - 30), true},
        {"one sensor declared thousands of times over a large group",
         fileXml(repeat(sensorXml("AngleZ", "rad"), 2100),
                 groupXml("AngleZ", std::vector<std::string>(1000, angleSample(1, 0)))),
         false},
        {"huge values",
         fileXml(sensorXml("AngleZ", "rad", repeat("9", 100000)),
                 groupXml("AngleZ", {"<data_sync value=\"1e999\"/><data_angle "
                                     "value=\"" +
                                     repeat("7", 100000) + "\"/>"})),
         true},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that no track, flag or log line carries over from the
        // one before.
        SensorFileFixture f;
        EXPECT_EQ(f.read(c.bytes), c.result) << c.name;
        EXPECT_EQ(f.world->sensorFilePresent, c.result) << c.name;
        // A successful read adds exactly one combined track; a refused one must not leave a partly
        // filled track behind.
        EXPECT_EQ(f.world->tracks.size(), c.result ? 1u : 0u) << c.name;
        const std::string log = f.log();
        // The log has to begin with this line even for a refused file, which shows that the read
        // got as far as opening it.
        EXPECT_TRUE(log.find("Read xml File ") == 0) << c.name;
        EXPECT_EQ(log.find("Error while reading") != std::string::npos, !c.result) << c.name;
    }
}

TEST(ReadSensorsHostile, HugeValuesAreReadAsNumbers) {
    SensorFileFixture f;
    ASSERT_TRUE(f.read(fileXml(
        sensorXml("AngleZ", "rad", repeat("9", 1000)),
        groupXml("AngleZ", {"<data_sync value=\"1e999\"/><data_angle value=\"1e300\"/>"}))));
    // The count comes first, because samples[0] exists only if the sample was kept in spite of its
    // values.
    ASSERT_EQ(f.combined()->sampleCount, 1);
    const auto& m = *static_cast<const SensorDataMatrix*>(f.combined()->samples[0]);
    // 1e999 is beyond the largest double, about 1.8e308, and so becomes infinity. The angle has to
    // overflow in the same way and not turn into zero.
    EXPECT_TRUE(std::isinf(m.time));
    EXPECT_TRUE(std::isinf(m.angleZ));
}

TEST(ReadSensorsHostile, PathsThatAreNoRegularFile) {
    SensorFileFixture f;
    const auto directory = f.dir.path() / "dir.user.qnpos";
    std::filesystem::create_directory(directory);
    const auto fifo = f.dir.path() / "fifo.user.qnpos";
    // Opening a FIFO for reading normally waits for a writer, and none comes here. A read that
    // opened it without looking at its type first would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // /dev/null can be opened and reads as empty, so being able to open a path is not enough to
    // pass.
    for (const auto& path : {directory, fifo, std::filesystem::path("/dev/null")}) {
        EXPECT_FALSE(f.readName(wide(path.string()))) << path;
        EXPECT_FALSE(f.world->sensorFilePresent) << path;
        // A path that is turned away leaves no name in the world, unlike the oversized file in the
        // next test, whose name is kept.
        EXPECT_TRUE(f.world->sensorFileName.empty()) << path;
        EXPECT_TRUE(f.world->tracks.empty()) << path;
        // Searched for and not compared, since one fixture gathers the log of all three paths. The
        // message is matched letter for letter, so its spelling and line end are part of the
        // expectation.
        EXPECT_NE(f.log().find("Can'r read File " + path.string() + "\r\n"), std::string::npos)
            << path;
    }
}

TEST(ReadSensorsHostile, OversizedFileTakesTheErrorPath) {
    SensorFileFixture f;
    const auto path = f.dir.path() / "scan.user.qnpos";
    writeFile(path, kGood);
    // One byte more than 1 GiB: 2^30 + 1 = 1073741825. The file begins with good XML and is only
    // extended, so its size is what the read has to object to, and the test need not write a
    // gigabyte itself.
    std::filesystem::resize_file(path, (std::uintmax_t{1} << 30) + 1);
    EXPECT_FALSE(f.readName(f.sensorName));
    EXPECT_FALSE(f.world->sensorFilePresent);
    EXPECT_EQ(f.world->sensorFileName, f.sensorName);
    EXPECT_NE(f.log().find("Error while reading " + path.string() + " file\r\n"),
              std::string::npos);
}

// Restores the process locale when it goes.
class ScopedLocale {
public:
    // With a null name setlocale only reports the current locale. The answer is copied into a
    // string, because a later setlocale call may overwrite the buffer it points to.
    explicit ScopedLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        // Null means that the locale is not available; the process then keeps the one it had, and
        // active() lets the test skip.
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // The locale belongs to the whole process, so leaving it set would change number parsing and
    // printing in later tests.
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

TEST(ReadSensorsLocale, DecimalPointUnderDecimalCommaLocale) {
    ScopedLocale locale("de_DE.UTF-8");
    if (!locale.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Without a comma as decimal point the test would pass and prove nothing.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    auto scan =
        timedScan({0, 1000, 2000, 3000}, 4).acquisitionMode(14).field(8, {1, 1, 2, 2}).build();
    SensorFileFixture f(std::move(scan));
    // The values have fractions because a parser that follows this locale stops at the point: it
    // would read 1.5 as 1 and 0.25 as 0.
    const std::string sensor =
        "<sensor><sensor_id>PosXYZ</sensor_id><sensor_resolution unit=\"m\"/>"
        "<sensor_sync h=\"0\" m=\"0\" s=\"1.5\">time</sensor_sync></sensor>";
    ASSERT_TRUE(f.read(
        fileXml(sensor + "<sensorSync><sensor:id>PPS</sensor:id><sensor:start>1.5</sensor:start>"
                         "<sensor:stop>2.5</sensor:stop></sensorSync>",
                groupXml("PosXYZ", {positionSample(1.5, 0.25, -1.5, 2.75)}))));
    const auto& m = *static_cast<const SensorDataMatrix*>(f.combined()->samples[0]);
    EXPECT_EQ(m.time, 1.5);
    // These fractions are exact in binary, so the floats can be compared for equality.
    EXPECT_EQ(m.posX, 0.25f);
    EXPECT_EQ(m.posY, -1.5f);
    EXPECT_EQ(m.posZ, 2.75f);
    EXPECT_EQ(m.flagState, 1);
    // PPS start 1.5 at line 2 (2.0 s): offset -0.5.
    EXPECT_DOUBLE_EQ(f.world->trackSyncOffset, -0.5);
}

}  // namespace
