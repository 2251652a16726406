/*
 * Makes control characters visible as escapes and tells whether a text contains one. Both
 * functions walk the bytes with the same two tests, so they agree on what needs escaping.
 */
#include "common/PrintableText.h"

namespace qnworld {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// U+0080 .. U+009F in UTF-8: 0xC2 followed by 0x80 .. 0x9F.
bool isC1At(std::string_view text, std::size_t i) {
    // The length test comes before the second byte is read; a lone 0xC2 at the end is therefore
    // kept as it is.
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

}  // namespace

std::string printableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (isC0OrDelete(byte)) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else if (isC1At(text, i)) {
            const auto code = static_cast<unsigned char>(text[++i]);
            shown += "\\u00";
            shown += kHex[code >> 4];
            shown += kHex[code & 0xF];
        } else {
            shown += text[i];
        }
    }
    return shown;
}

bool isPrintableText(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isC0OrDelete(static_cast<unsigned char>(text[i])) || isC1At(text, i)) return false;
    return true;
}

}  // namespace qnworld
