#pragma once
#include <cstddef>
#include <string>

#include "qns/QNWide.h"

// Decoding and encoding shared by QNConvert and FileName. Not installed.
namespace qnsdll::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point from bytes[pos..size). On success returns true,
// with `cp` the code point and `length` the bytes it took. On failure returns
// false with `length` the bytes of the maximal ill-formed prefix (at least 1),
// so a lenient caller can replace them with one U+FFFD and go on.
bool decodeUtf8(const unsigned char* bytes, std::size_t size, std::size_t pos, char32_t& cp,
                std::size_t& length);

// Appends the UTF-8 form of a valid scalar value.
void appendUtf8(char32_t cp, std::string& out);
// Appends the UTF-16 form of a valid scalar value.
void appendUtf16(char32_t cp, QNWideString& out);

// UTF-8 to UTF-16, invalid sequences replaced by U+FFFD.
QNWideString utf8ToUtf16Lenient(const std::string& utf8);
// Unpaired surrogates replaced by U+FFFD; `hadUnpaired` reports whether any was.
QNWideString repairUtf16(const QNWideString& wide, bool* hadUnpaired = nullptr);

}  // namespace qnsdll::utf
