// Control characters are escaped, everything else is kept byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/PrintableText.h"

namespace {

TEST(PrintableText, EscapesEveryControlCharacterAndKeepsTheRest) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain name 1.5 m", "plain name 1.5 m"},
        {"", ""},
        {"a\nb\r\tc", "a\\x0Ab\\x0D\\x09c"},
        {"\x1b[31mred\a", "\\x1B[31mred\\x07"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7F"},
        // C1 controls in UTF-8: CSI (U+009B) drives some terminals like ESC [.
        {"\xc2\x9b"
         "2J \xc2\x80",
         "\\u009B2J \\u0080"},
        // Other UTF-8, backslashes and invalid bytes stay as they are.
        {"\xc3\xa9t\xc3\xa9 \xc2\xa0 C:\\x1B", "\xc3\xa9t\xc3\xa9 \xc2\xa0 C:\\x1B"},
        {"lone \x9b and cut \xc2", "lone \x9b and cut \xc2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qnworld::printableText(c.text), c.shown) << c.text;
        EXPECT_EQ(qnworld::isPrintableText(c.text), c.text == c.shown) << c.text;
    }
}

}  // namespace
