#pragma once
#include <string>

#include "qnworld/qns/QNWide.h"

// Decoding and encoding shared by the stand-in's QNConvert and FileName.
// Not installed, and not a name of the host interface.
namespace qnworld::standin::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// Appends the UTF-8 form of a valid scalar value.
void appendUtf8(char32_t cp, std::string& out);
// Appends the UTF-16 form of a valid scalar value.
void appendUtf16(char32_t cp, QNWideString& out);

// UTF-8 to UTF-16, each maximal ill-formed sequence replaced by one U+FFFD;
// `hadInvalid` reports whether any was.
QNWideString utf8ToUtf16Lenient(const std::string& utf8, bool* hadInvalid = nullptr);
// Unpaired surrogates replaced by U+FFFD; `hadUnpaired` reports whether any was.
QNWideString repairUtf16(const QNWideString& wide, bool* hadUnpaired = nullptr);

}  // namespace qnworld::standin::utf
