// The fast path through a sensor position file against the reference, the
// whole document through the XML parser: on generated documents in the
// plain form and on documents damaged at random, both give the same
// Content, or the same refusal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SensorContentCompare.h"
#include "SensorFileText.h"
#include "sensorfile/ParseSensorFile.h"

namespace {

using namespace sensortest;

// Builds random documents from a seed. The private builders nest as the elements do and draw from
// one engine, so an added, removed or reordered draw shifts everything generated after it. Several
// draws share one expression, whose evaluation order is the compiler's choice, so a seed repeats
// its documents only with the same compiler and standard library.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::string document() {
        std::string out;
        if (chance(70))
            out += pick({"<?xml version=\"1.0\"?>\n", "<?xml version=\"1.0\" ?>",
                         "<?xml version='1.0' encoding='UTF-8'?>\n"});
        const std::string root = chance(85) ? "qn" : "world";
        out += "<" + root + ">\n  <sensors>";
        const int sensors = number(0, 4);
        for (int i = 0; i < sensors; ++i) out += sensor();
        if (chance(40)) out += pps();
        if (chance(30)) {
            // Padded, capitalised and empty names are among the options, so the readers have to
            // agree on unusual text too.
            out += "<interpolation>" + pick({"linear", "nearest", " linear ", "Linear", ""}) +
                   "</interpolation>";
        }
        out += "</sensors>\n";
        // Puts an empty datas element ahead of the filled one, so both readers must treat a
        // repeated datas alike.
        if (chance(10)) out += "<datas/>";
        out += "  <datas>\n";
        const int groups = number(0, 5);
        for (int i = 0; i < groups; ++i) out += group();
        out += "  </datas>\n</" + root + ">\n";
        return out;
    }

    // `doc` with a few random edits of XML-significant text.
    std::string damaged(std::string doc) {
        const int edits = number(1, 4);
        for (int e = 0; e < edits && !doc.empty(); ++e) {
            // The position may equal the size: an insertion there appends, and an erase there
            // removes nothing. The bound is taken anew for each edit because the earlier ones
            // change the length.
            const std::size_t at =
                static_cast<std::size_t>(number(0, static_cast<int>(doc.size())));
            switch (number(0, 2)) {
                case 0:
                    // Some fragments, such as a comment opener or a lone quote, tend to break the
                    // markup, while others, such as a blank, can leave it well-formed. Both
                    // outcomes are useful, as the readers must agree either way.
                    doc.insert(at, pick({"<",          ">",      "/",     "\"",   "'",
                                         "&",          "&#x41;", "&amp;", "<!--", "-->",
                                         " ",          "=",      "<a>",   "</a>", "<![CDATA[x]]>",
                                         "<?pi?>",     "x",      "\t",    "\r\n", "<b/>",
                                         "value=\"2\""}));
                    break;
                case 1:
                    // The count is clamped at the end of the string, so erasing 8 characters from
                    // 3 before the end removes 3.
                    doc.erase(at, static_cast<std::size_t>(number(1, 8)));
                    break;
                default:
                    // Unlike insert and erase, writing a character needs a position strictly
                    // inside the string, so a draw equal to the size changes nothing.
                    if (at < doc.size()) doc[at] = pick({"<", ">", "/", "\"", "a", " ", "&"})[0];
                    break;
            }
        }
        return doc;
    }

private:
    // The draw is one of 100 values, so chance(70) holds for 0 to 69, chance(0) would not hold for
    // any and chance(100) would hold for all.
    bool chance(int percent) { return number(0, 99) < percent; }
    // Both bounds are inclusive, and low must not exceed high.
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::string pick(std::initializer_list<const char*> options) {
        // The list needs at least one option, since an empty one would ask number for the range 0
        // to -1.
        const auto i = static_cast<std::size_t>(number(0, static_cast<int>(options.size()) - 1));
        return *(options.begin() + i);
    }
    std::string value() {
        // Mixes ordinary numbers with the edges of number parsing: trailing or missing digits, a
        // signed zero, hex, and text that is no number. 99999999999 is too large for a 32-bit int,
        // 1e999 is too large for a double, and the last two are subnormal doubles.
        return pick({"0", "1", "-1", "12.5", "1e3", "-0", "nan", "inf", "1.5x", "", "abc", " 7",
                     "99999999999", "0x10", "1e999", "2.5e-320", "4.9406564584124654e-324"});
    }
    std::string idText() {
        // Sensors and groups draw their ids independently, so a document can repeat an id, declare
        // a sensor without data or hold data for an undeclared one. The wrong case, an unknown id
        // and an empty one occur as well.
        return pick({"AngleZ", "PosXYZ", "Flag", "AngleX", "AngleY", "Other", "anglez", ""});
    }

    std::string sensor() {
        std::string s = "<sensor>";
        s += pick({"<sensor_id>", "<sensor:id>"}) + idText();
        s.insert(s.size() - idText().size(), "");
        // Looks up which start tag was picked so that the end tag matches it. No id contains the
        // searched text, so the id cannot mislead the search.
        s += s.find("sensor:id") != std::string::npos ? "</sensor:id>" : "</sensor_id>";
        if (chance(80)) {
            s += "<sensor_resolution unit=\"" + pick({"m", "mm", "cm", "deg", "rad", "f", "Deg"}) +
                 "\">0.1</sensor_resolution>";
        }
        if (chance(70)) s += "<sensor_use>" + pick({"1", "0", "2", "yes"}) + "</sensor_use>";
        if (chance(80)) {
            s += "<sensor_sync h=\"" + value() + "\" m=\"" + value() + "\" s=\"" + value() + "\">" +
                 pick({"time", "Time", "clock", ""}) + "</sensor_sync>";
        }
        return s + "</sensor>";
    }

    std::string pps() {
        std::string s = "<sensorSync><sensor:id>" + pick({"PPS", "pps"}) + "</sensor:id>";
        if (chance(50)) s += "<sensor:use>" + pick({"1", "0"}) + "</sensor:use>";
        // Start and stop are drawn independently, so the element can lack either, hold text that
        // is no number, or have its stop before its start.
        if (chance(80)) s += "<sensor:start>" + value() + "</sensor:start>";
        if (chance(80)) s += "<sensor:stop>" + value() + "</sensor:stop>";
        if (chance(50)) s += "<sensor:useTime>" + pick({"1", "0"}) + "</sensor:useTime>";
        return s + "</sensorSync>";
    }

    std::string field() {
        const std::string name =
            pick({"data_sync", "data:sync", "data_angle", "data:angle", "data_x", "data:x",
                  "data_y", "data:y", "data_z", "data:z", "data_flag", "data:flag", "other"});
        const std::string blanks = pick({" ", "  ", "\n", "\t"});
        // Draws 4 and 5 both fall to the default, which makes the usual value="..." form twice as
        // likely as each other form.
        switch (number(0, 5)) {
            case 0:
                return "<" + name + "/>";
            case 1:
                return "<" + name + blanks + "/>";
            case 2:
                // Carries the number under name, which gives a field that has an attribute but no
                // value.
                return "<" + name + blanks + "name=\"" + value() + "\"/>";
            case 3:
                // Blanks around the equals sign and single quotes are valid XML, so this form
                // still counts as plain.
                return "<" + name + blanks + "value = '" + value() + "' />";
            default:
                return "<" + name + blanks + "value=\"" + value() + "\"/>";
        }
    }

    std::string sampleElement() {
        const std::string name = pick({"sample", "s", "data:s", "x_1"});
        if (chance(5)) return "<" + name + "/>";
        std::string s = "<" + name + pick({">", " >"});
        // Fields are drawn independently: a sample can have none, repeat one, or mix the two
        // spellings of a name, and the readers must agree on what it then holds.
        const int fields = number(0, 5);
        for (int i = 0; i < fields; ++i) s += pick({"", " ", "\n  "}) + field();
        return s + "</" + name + pick({">", " >"});
    }

    std::string group() {
        const std::string name = pick({"data", "group", "d"});
        std::string tag = "<" + name;
        // One group in ten has no id at all, which differs from the empty id that idText can give.
        if (chance(90)) tag += " id=\"" + idText() + "\"";
        if (chance(20)) tag += " rate='100'";
        // Returns before the end tag is added, since a self-closing group has none.
        if (chance(5)) return tag + "/>";
        std::string g = tag + ">\n";
        const int samples = number(0, 8);
        for (int i = 0; i < samples; ++i) g += "    " + sampleElement() + "\n";
        return g + "</" + name + ">\n";
    }

    std::mt19937 random_;
};

// Reads doc by both routes and requires the same refusal and, if neither refuses, the same
// content. With expectFast the fast path must also have been taken; without it the path is left
// open, so a document that still takes the fast path passes.
void expectSamePaths(const std::string& doc, bool expectFast, const std::string& label) {
    qnworld::sensorfile::Content fast;
    qnworld::sensorfile::Content whole;
    // Starts at the opposite of what expectFast asks for, so that check passes only if parse
    // itself reports the fast path.
    qnworld::sensorfile::ReadPath path = qnworld::sensorfile::ReadPath::eWholeDocument;
    const qnworld::sensorfile::Refusal a =
        qnworld::sensorfile::parse(doc.data(), doc.size(), fast, nullptr, &path);
    const qnworld::sensorfile::Refusal b =
        qnworld::sensorfile::parseWholeDocument(std::string(doc), whole);
    // A failed ASSERT leaves this helper only. The calling loop goes on with its next document, so
    // one run can report several.
    ASSERT_EQ(a, b) << label << "\n" << doc;
    if (a == qnworld::sensorfile::Refusal::eNone) {
        ASSERT_EQ(contentDifference(fast, whole), "") << label << "\n" << doc;
    }
    if (expectFast) {
        EXPECT_EQ(path, qnworld::sensorfile::ReadPath::eFast) << label << "\n" << doc;
    }
}

// Requires the fast path for every generated document, so anything added to Generator must stay
// within the plain form or this test fails.
TEST(SensorFilePaths, GeneratedPlainDocumentsReadAlikeOnTheFastPath) {
    Generator generate(20261223);
    for (int i = 0; i < 2000; ++i) {
        expectSamePaths(generate.document(), true, "document " + std::to_string(i));
    }
}

// Damage may or may not leave the plain form, so only agreement is required. The document and its
// edits come from the same engine, which makes each one depend on all before it.
TEST(SensorFilePaths, DamagedDocumentsReadAlike) {
    Generator generate(7);
    for (int i = 0; i < 6000; ++i) {
        expectSamePaths(generate.damaged(generate.document()), false,
                        "damaged document " + std::to_string(i));
    }
}

// Hand-picked cases at the edges of the plain form.
TEST(SensorFilePaths, EdgesOfThePlainForm) {
    const std::string sensors = sensorXml("AngleZ", "deg") + sensorXml("PosXYZ", "mm");
    const struct {
        const char* name;
        std::string datas;
        bool fast;
    } cases[] = {
        {"plain", groupXml("AngleZ", {angleSample(1, 2)}), true},
        {"empty group", "<data id=\"AngleZ\"></data>", true},
        {"self-closing group", "<data id=\"AngleZ\"/>", true},
        {"end tag with blanks", "<data id=\"AngleZ\"><s><data_sync value=\"1\"/></s ></data >",
         true},
        {"two groups, the later counts",
         groupXml("AngleZ", {angleSample(1, 2)}) + groupXml("AngleZ", {angleSample(3, 4)}), true},
        {"comment in a group", "<data id=\"AngleZ\"><!--c--><s><data_sync value=\"1\"/></s></data>",
         false},
        {"text in a sample", "<data id=\"AngleZ\"><s>t<data_sync value=\"1\"/></s></data>", false},
        {"entity in a value", "<data id=\"AngleZ\"><s><data_sync value=\"&#49;\"/></s></data>",
         false},
        {"entity in the group id", "<data id=\"Angle&#90;\"><s><data_sync value=\"1\"/></s></data>",
         false},
        {"duplicate attribute in a field",
         "<data id=\"AngleZ\"><s><data_sync value=\"1\" value=\"2\"/></s></data>", false},
        {"unclosed group", "<data id=\"AngleZ\"><s><data_sync value=\"1\"/></s>", false},
        {"mismatched sample end tag", "<data id=\"AngleZ\"><s><data_sync value=\"1\"/></t></data>",
         false},
        {"group without id", "<data><s><data_sync value=\"1\"/></s></data>", true},
        {"field with content",
         "<data id=\"AngleZ\"><s><data_sync value=\"1\">x</data_sync></s></data>", false},
    };
    // The sensors are the same in every case, so the outcome depends on the data groups alone.
    for (const auto& c : cases) {
        expectSamePaths(fileXml(sensors, c.datas), c.fast, c.name);
    }
}

// Both paths keep what the parser read before an error and say that there
// was one; a well-formed document has none.
TEST(SensorFilePaths, ParseErrorMarksADocumentThatIsNotWellFormed) {
    const std::string sensors = sensorXml("AngleZ", "deg");
    const std::string plain =
        fileXml(sensors, groupXml("AngleZ", {angleSample(1, 2), angleSample(3, 4)}));
    // Removing the last 8 characters takes away </qn> and as>, leaving the text to end in </dat,
    // inside an end tag. The first 3 in plain is the time of the second sample, so the other cut
    // ends inside an attribute value, in an element still open.
    const struct {
        const char* name;
        std::string doc;
        std::string parseError;
    } cases[] = {
        {"well formed", plain, ""},
        {"cut short after the samples", plain.substr(0, plain.size() - 8),
         "Error reading end tag."},
        {"cut short inside a sample", plain.substr(0, plain.find("3")), "Error parsing Element."},
        {"an end tag that does not match",
         fileXml(sensors, "<data id=\"AngleZ\"><s><data_sync value=\"1\"/></t></data>"),
         "Error reading end tag."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool whole : {false, true}) {
            // Fresh for each path, so nothing from the first read can satisfy the checks on the
            // second.
            qnworld::sensorfile::Content content;
            const qnworld::sensorfile::Refusal refusal =
                whole ? qnworld::sensorfile::parseWholeDocument(std::string(c.doc), content)
                      : qnworld::sensorfile::parse(c.doc.data(), c.doc.size(), content, nullptr,
                                                   nullptr);
            // Broken markup is not a refusal here: the read still succeeds and the fault shows in
            // parseError alone.
            ASSERT_EQ(refusal, qnworld::sensorfile::Refusal::eNone);
            EXPECT_EQ(content.parseError, c.parseError) << (whole ? "whole" : "fast");
            EXPECT_EQ(content.sensors.size(), 1u) << "what came before the error is kept";
        }
    }
}

}  // namespace
