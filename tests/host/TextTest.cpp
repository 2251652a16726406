/*
 * Checks how text moves between UTF-8 and UTF-16 and how file names carry it.
 * QNConvert::UTF8_to_UTF16 refuses malformed input, while UTF16_to_UTF8 and FileName put U+FFFD in
 * its place. The FileName tests compare the narrow and the wide form of one object, because a
 * change such as += or RemoveExt has to reach both. The last test creates a file through
 * qnsdll::wfopen and reads it back through plain fopen.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qnworld/qntools/FileName.h"
#include "qnworld/qntools/QNConvert.h"
#include "support/TestSupport.h"

namespace {

using qnsdll::FileName;
using qnsdll::QNConvert;

TEST(Utf8ToUtf16, RoundTripsEveryEncodedLength) {
    struct Case {
        std::string utf8;
        QNWideString wide;
    };
    // The cases sit at the edges of each encoded length: U+007F, U+0080 and U+07FF, U+0800 and
    // U+FFFF, U+10000 and U+10FFFF. U+D7FF and U+E000 lie on either side of the surrogate range.
    // The text with an embedded NUL needs an explicit length of 3, since a plain literal would end
    // at the NUL.
    const Case cases[] = {
        {"", u""},
        {"scan.qns", u"scan.qns"},
        {std::string("a\0b", 3), QNWideString(u"a\0b", 3)},
        {"\x7F", u"\u007F"},
        {"\xC2\x80", u"\u0080"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xED\x9F\xBF", u"\uD7FF"},
        {"\xEE\x80\x80", u"\uE000"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x90\x80\x80", u"\U00010000"},
        {"\xF0\x9F\x93\x8F", u"\U0001F4CF"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Old content shows that the result replaces the output and is not appended; for the empty
        // case nothing else would reveal leftovers.
        QNWideString wide = u"stale";
        ASSERT_TRUE(QNConvert::UTF8_to_UTF16(c.utf8, wide));
        EXPECT_EQ(wide, c.wide);
        EXPECT_EQ(QNConvert::UTF16_to_UTF8(wide), c.utf8);
    }
}

TEST(Utf8ToUtf16, RejectsInvalidSequencesAndLeavesTheOutputEmpty) {
    // The overlong entries encode values that fit a shorter form: E0 9F BF would decode to 0x7FF,
    // which takes two bytes, and F0 8F BF BF to 0xFFFF, which takes three. F4 90 80 80 would be
    // 0x110000, one past the last code point.
    const char* const cases[] = {
        "\x80",                      // continuation without lead
        "a\xBF",                     // continuation without lead after text
        "\xC0\xAF",                  // overlong '/'
        "\xC1\xBF",                  // overlong
        "\xE0\x80\xAF",              // overlong three-byte
        "\xE0\x9F\xBF",              // overlong just below U+0800
        "\xF0\x80\x80\xAF",          // overlong four-byte
        "\xF0\x8F\xBF\xBF",          // overlong just below U+10000
        "\xED\xA0\x80",              // high surrogate
        "\xED\xBF\xBF",              // low surrogate
        "\xED\xA0\xBD\xED\xB3\x8F",  // surrogate pair spelled in UTF-8
        "\xF4\x90\x80\x80",          // above U+10FFFF
        "\xF5\x80\x80\x80",          // lead byte beyond the range
        "\xF8\x88\x80\x80\x80",      // five-byte form
        "\xFE",
        "\xFF",
        "\xC3",  // cut short at the end
        "\xE2\x82",
        "\xF0\x9F\x93",
        "\xC3\x41",  // lead followed by a non-continuation
        "\xE2\x28\xA1",
        "ok\xE2\x82",  // valid text first
    };
    for (const char* bad : cases) {
        // PrintToString escapes the bytes that are not printable, so a failure message stays
        // readable.
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        QNWideString wide = u"stale";
        EXPECT_FALSE(QNConvert::UTF8_to_UTF16(bad, wide));
        // This holds for "ok\xE2\x82" too: the valid start is not left in the output.
        EXPECT_TRUE(wide.empty());
    }
}

TEST(Utf16ToUtf8, UnpairedSurrogatesBecomeReplacementCharacters) {
    struct Case {
        QNWideString wide;
        std::string utf8;
    };
    // A high surrogate followed by another high one is replaced alone, and the second still pairs
    // with what follows: D83D DCCF gives 0x10000 + 0x3D * 0x400 + 0xCF = U+1F4CF. The literals are
    // split before "a" because a hex escape would take that letter as another digit.
    const Case cases[] = {
        {QNWideString(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
        {QNWideString{char16_t(0xDC00), u'a'},
         "\xEF\xBF\xBD"
         "a"},
        {QNWideString{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
        {QNWideString{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDCCF)},
         "\xEF\xBF\xBD\xF0\x9F\x93\x8F"},
        {QNWideString{char16_t(0xDCCF), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QNConvert::UTF16_to_UTF8(c.wide), c.utf8);
    }
}

TEST(FileNameText, HoldsBothFormsAndRepairsBadText) {
    const FileName name(u"/d/\u00E9t\u00E9/scan.qns");
    EXPECT_STREQ(name.c_str(), "/d/\xC3\xA9t\xC3\xA9/scan.qns");
    EXPECT_EQ(QNWideString(name.w_str()), u"/d/\u00E9t\u00E9/scan.qns");

    // The repair also reaches the wide form, so both forms spell the same name.
    const FileName bad(QNWideString{u'a', char16_t(0xDC01), u'b'});
    EXPECT_EQ(QNWideString(bad.w_str()), u"a\uFFFDb");
    EXPECT_STREQ(bad.c_str(),
                 "a\xEF\xBF\xBD"
                 "b");

    // C3 lacks its continuation byte and becomes one U+FFFD, while the "(" after it is kept. The
    // cut-off E2 82 also gives a single U+FFFD, not one for each byte.
    const FileName fromUtf8 = FileName::FromUtf8("x\xC3(y\xE2\x82");
    EXPECT_EQ(QNWideString(fromUtf8.w_str()), u"x\uFFFD(y\uFFFD");

    const FileName none(static_cast<const QNWideChar*>(nullptr));
    EXPECT_STREQ(none.c_str(), "");
    FileName copy = name;
    copy += ".enc";
    EXPECT_STREQ(name.c_str(), "/d/\xC3\xA9t\xC3\xA9/scan.qns");  // copies are independent
}

TEST(FileNameText, RemoveExtMatchesTheEndIgnoringAsciiCase) {
    struct Case {
        QNWideString name;
        const char* ext;
        bool removed;
        QNWideString after;
    };
    // One call removes one extension, and the dot has to match as well. The extension is given in
    // UTF-8 but the name in UTF-16, so the accented cases also cover the conversion between them.
    const Case cases[] = {
        {u"/d/scan.qns", ".qns", true, u"/d/scan"},
        {u"/d/SCAN.QnS", ".qns", true, u"/d/SCAN"},
        {u"/d/scan.qns.qns", ".qns", true, u"/d/scan.qns"},
        {u"/d/scan.qnsx", ".qns", false, u"/d/scan.qnsx"},
        {u"/d/scan_qns", ".qns", false, u"/d/scan_qns"},
        {u"qns", ".qns", false, u"qns"},
        {u".qns", ".qns", true, u""},
        {u"/d/scan.qns", "", false, u"/d/scan.qns"},
        {u"/d/scan.\u00C9", ".\xC3\xA9", false, u"/d/scan.\u00C9"},  // only ASCII folds
        {u"/d/scan.\u00E9", ".\xC3\xA9", true, u"/d/scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QNConvert::UTF16_to_UTF8(c.name) + " - " + c.ext);
        FileName name(c.name);
        EXPECT_EQ(name.RemoveExt(c.ext), c.removed);
        // Building a QNWideString makes this a comparison of text, not of pointers.
        EXPECT_EQ(QNWideString(name.w_str()), c.after);
        EXPECT_EQ(name.c_str(), QNConvert::UTF16_to_UTF8(c.after));
    }
    FileName name(u"a.qns");
    EXPECT_FALSE(name.RemoveExt(nullptr));
}

TEST(FileNameText, AppendingKeepsBothFormsInStep) {
    FileName name(u"/d/scan");
    name += std::string("_\xC3\xA9");
    name += ".enc";
    // A null pointer appends nothing.
    name += static_cast<const char*>(nullptr);
    EXPECT_EQ(QNWideString(name.w_str()), u"/d/scan_\u00E9.enc");
    EXPECT_STREQ(name.c_str(), "/d/scan_\xC3\xA9.enc");
    name += "\xFF";
    EXPECT_EQ(QNWideString(name.w_str()), u"/d/scan_\u00E9.enc\uFFFD");
}

TEST(WideOpen, OpensWideNamesAndRefusesUnrepresentableOnes) {
    const testsupport::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    // The FileName is a temporary that ends with this statement, so wideDir has to hold its own
    // copy of the text.
    const QNWideString wideDir = FileName::FromUtf8(dir.string()).w_str();
    const QNWideString path = wideDir + u"/\u00E9t\u00E9 \U0001F4CF.txt";

    std::FILE* out = qnsdll::wfopen(path.c_str(), u"w");
    ASSERT_NE(out, nullptr);
    std::fputs("ok", out);
    // Closing flushes the buffered text, which must happen before the file is read below.
    std::fclose(out);
    // Opening by the UTF-8 bytes shows that wfopen stored the file under exactly that name.
    std::FILE* in =
        std::fopen((dir.string() + "/\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x8F.txt").c_str(), "r");
    ASSERT_NE(in, nullptr);
    char text[4] = {};
    EXPECT_NE(std::fgets(text, sizeof text, in), nullptr);
    std::fclose(in);
    EXPECT_STREQ(text, "ok");

    EXPECT_EQ(qnsdll::wfopen((wideDir + u"/missing.txt").c_str(), u"r"), nullptr);
    // Mode "w" would create a file under a repaired name, so a null result shows that the lone
    // surrogate is refused here and not replaced as FileName does.
    const QNWideString lone = wideDir + QNWideString{u'/', char16_t(0xD800), u'x'};
    EXPECT_EQ(qnsdll::wfopen(lone.c_str(), u"w"), nullptr);
    EXPECT_EQ(qnsdll::wfopen(nullptr, u"r"), nullptr);
    EXPECT_EQ(qnsdll::wfopen(path.c_str(), nullptr), nullptr);
}

}  // namespace
