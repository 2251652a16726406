#pragma once
#include <cstdio>
#include <string>

#include "qnworld/qns/QNWide.h"

namespace qnsdll {

class QNConvert {
public:
    // Strict conversion: returns false (and leaves `out` empty) on invalid
    // UTF-8 (bad lead or continuation bytes, overlong forms, surrogates,
    // values above U+10FFFF, a sequence cut short).
    static bool UTF8_to_UTF16(const std::string& utf8, QNWideString& out);
    // Unpaired surrogates become U+FFFD.
    static std::string UTF16_to_UTF8(const QNWideString& wide);
};

// The platform's wide-character fopen: opens the UTF-16 path with the
// UTF-16 mode text. Null when it cannot open.
std::FILE* wfopen(const QNWideChar* path, const QNWideChar* mode);

}  // namespace qnsdll
