/*
 * Decodes, encodes and repairs Unicode text without ever failing. Ill-formed UTF-8 and unpaired
 * surrogates become U+FFFD, and an optional flag tells the caller that this happened, so strict
 * callers can refuse the result. UTF-8 input is decoded one code point at a time and each is
 * appended as UTF-16.
 */
#include "Utf.h"

#include <cstddef>

namespace qnworld::standin::utf {
namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0u) == 0x80u; }

// Decodes one code point from bytes[pos..size). On success returns true,
// with `cp` the code point and `length` the bytes it took. On failure returns
// false with `length` the bytes of the maximal ill-formed prefix (at least 1),
// so that one U+FFFD replaces them.
bool decodeUtf8(const unsigned char* bytes, std::size_t size, std::size_t pos, char32_t& cp,
                std::size_t& length) {
    // `pos` must be below `size`; the caller's loop ensures it.
    const unsigned char lead = bytes[pos];
    if (lead < 0x80u) {
        cp = lead;
        length = 1;
        return true;
    }
    std::size_t need = 0;
    char32_t value = 0;
    // Bounds of the second byte exclude overlong forms, surrogates and values
    // above U+10FFFF at the earliest byte (the maximal-subpart rule).
    unsigned char low = 0x80u;
    unsigned char high = 0xBFu;
    // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they fall
    // to the last branch with stray continuation bytes.
    if (lead >= 0xC2u && lead <= 0xDFu) {
        need = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        need = 2;
        value = lead & 0x0Fu;
        // E0 80 would spell a value below 0x800 in three bytes, and ED A0 would begin a surrogate.
        if (lead == 0xE0u) low = 0xA0u;
        if (lead == 0xEDu) high = 0x9Fu;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        need = 3;
        value = lead & 0x07u;
        if (lead == 0xF0u) low = 0x90u;
        if (lead == 0xF4u) high = 0x8Fu;
    } else {
        length = 1;
        return false;
    }
    std::size_t taken = 1;
    for (std::size_t i = 0; i < need; ++i) {
        // Input cut short counts as one error: E2 82 at the end gives a length of 2 and so a
        // single U+FFFD.
        if (pos + taken >= size) {
            length = taken;
            return false;
        }
        const unsigned char b = bytes[pos + taken];
        const bool inRange = i == 0 ? (b >= low && b <= high) : isContinuation(b);
        if (!inRange) {
            // The offending byte is not counted, so it is decoded afresh: E2 41 gives U+FFFD and
            // then "A".
            length = taken;
            return false;
        }
        // Each byte adds 6 bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (b & 0x3Fu);
        ++taken;
    }
    cp = value;
    length = taken;
    return true;
}

}  // namespace

// The value is not checked, so the caller must keep out surrogates and anything above U+10FFFF;
// UTF16_to_UTF8 replaces lone surrogates before calling.
void appendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80u) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800u) {
        out.push_back(static_cast<char>(0xC0u | (cp >> 6)));
        out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
    } else if (cp < 0x10000u) {
        out.push_back(static_cast<char>(0xE0u | (cp >> 12)));
        out.push_back(static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
    } else {
        out.push_back(static_cast<char>(0xF0u | (cp >> 18)));
        out.push_back(static_cast<char>(0x80u | ((cp >> 12) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
    }
}

void appendUtf16(char32_t cp, QNWideString& out) {
    if (cp < 0x10000u) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The 20 bits left are split in two: 0x1F600 gives v = 0xF600, whose halves 0x3D and 0x200
        // make D83D DE00.
        const char32_t v = cp - 0x10000u;
        out.push_back(static_cast<char16_t>(0xD800u + (v >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00u + (v & 0x3FFu)));
    }
}

QNWideString utf8ToUtf16Lenient(const std::string& utf8, bool* hadInvalid) {
    QNWideString out;
    // Enough for any input: a sequence of up to three bytes, or an ill-formed prefix, gives one
    // unit, and four bytes give two.
    out.reserve(utf8.size());
    bool invalid = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        std::size_t length = 0;
        if (!decodeUtf8(bytes, utf8.size(), pos, cp, length)) {
            cp = kReplacement;
            invalid = true;
        }
        appendUtf16(cp, out);
        // The length is at least 1 even on failure, so the loop always moves on.
        pos += length;
    }
    if (hadInvalid) *hadInvalid = invalid;
    return out;
}

QNWideString repairUtf16(const QNWideString& wide, bool* hadUnpaired) {
    QNWideString out;
    out.reserve(wide.size());
    bool unpaired = false;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t u = wide[i];
        const bool high = u >= 0xD800u && u <= 0xDBFFu;
        const bool low = u >= 0xDC00u && u <= 0xDFFFu;
        // The bound is tested before the next unit is read, so a high surrogate at the end counts
        // as unpaired.
        if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00u && wide[i + 1] <= 0xDFFFu) {
            out.push_back(u);
            out.push_back(wide[++i]);
        } else if (high || low) {
            out.push_back(static_cast<char16_t>(kReplacement));
            unpaired = true;
        } else {
            out.push_back(u);
        }
    }
    // Written on both outcomes, so a caller can reuse one flag over several calls.
    if (hadUnpaired) *hadUnpaired = unpaired;
    return out;
}

}  // namespace qnworld::standin::utf
