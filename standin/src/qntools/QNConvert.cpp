/*
 * Converts between UTF-8 and UTF-16 and opens files by UTF-16 name. Decoding UTF-8 fails on
 * ill-formed input, while encoding to UTF-8 puts U+FFFD in place of an unpaired surrogate; wfopen
 * refuses such a surrogate before it encodes.
 */
#include "qnworld/qntools/QNConvert.h"

#include "Utf.h"

namespace qnsdll {

bool QNConvert::UTF8_to_UTF16(const std::string& utf8, QNWideString& out) {
    // Cleared up front, so a failed conversion leaves `out` empty rather than holding old text.
    out.clear();
    bool invalid = false;
    QNWideString result = qnworld::standin::utf::utf8ToUtf16Lenient(utf8, &invalid);
    if (invalid) return false;
    out = std::move(result);
    return true;
}

std::string QNConvert::UTF16_to_UTF8(const QNWideString& wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t u = wide[i];
        if (u >= 0xD800u && u <= 0xDBFFu && i + 1 < wide.size() && wide[i + 1] >= 0xDC00u &&
            wide[i + 1] <= 0xDFFFu) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of `i` below uses up the low half.
            const char32_t cp = 0x10000u + ((u - 0xD800u) << 10) + (wide[i + 1] - 0xDC00u);
            qnworld::standin::utf::appendUtf8(cp, out);
            ++i;
        } else if (u >= 0xD800u && u <= 0xDFFFu) {
            qnworld::standin::utf::appendUtf8(qnworld::standin::utf::kReplacement, out);
        } else {
            qnworld::standin::utf::appendUtf8(u, out);
        }
    }
    return out;
}

std::FILE* wfopen(const QNWideChar* path, const QNWideChar* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    // A path with an unpaired surrogate has no exact narrow form; opening the
    // repaired name instead could touch a different file.
    bool unpaired = false;
    const QNWideString widePath = qnworld::standin::utf::repairUtf16(QNWideString(path), &unpaired);
    if (unpaired) return nullptr;
    const QNWideString wideMode = qnworld::standin::utf::repairUtf16(QNWideString(mode), &unpaired);
    if (unpaired) return nullptr;
    return std::fopen(QNConvert::UTF16_to_UTF8(widePath).c_str(),
                      QNConvert::UTF16_to_UTF8(wideMode).c_str());
}

}  // namespace qnsdll
