/*
 * Keeps a file name as UTF-16 and UTF-8 at once. Edits build a new UTF-16 string and hand it to
 * setWide, which repairs it and derives the UTF-8 form, so the two stay in step. Ill-formed input
 * is replaced by U+FFFD, not refused.
 */
#include "qnworld/qntools/FileName.h"

#include "Utf.h"
#include "qnworld/qntools/QNConvert.h"

namespace qnsdll {
namespace {

char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

}  // namespace

FileName::FileName(const QNWideString& wide) { setWide(wide); }

FileName::FileName(const QNWideChar* wide) {
    if (wide != nullptr) setWide(QNWideString(wide));
}

FileName FileName::FromUtf8(const std::string& utf8) {
    FileName name;
    name.setWide(qnworld::standin::utf::utf8ToUtf16Lenient(utf8));
    return name;
}

// The suffix is matched as given, dot included, ignoring case for ASCII letters only: ".qns" turns
// "a.QNS" into "a", while "qns" leaves "a.".
bool FileName::RemoveExt(const char* ext) {
    if (ext == nullptr || *ext == '\0') return false;
    const QNWideString suffix = qnworld::standin::utf::utf8ToUtf16Lenient(ext);
    // Keeps the subtraction below from wrapping under zero.
    if (suffix.size() > wide_.size()) return false;
    const std::size_t start = wide_.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (asciiLower(wide_[start + i]) != asciiLower(suffix[i])) return false;
    }
    QNWideString shorter = wide_.substr(0, start);
    setWide(std::move(shorter));
    return true;
}

FileName& FileName::operator+=(const std::string& utf8) {
    setWide(wide_ + qnworld::standin::utf::utf8ToUtf16Lenient(utf8));
    return *this;
}

FileName& FileName::operator+=(const char* utf8) {
    if (utf8 != nullptr) *this += std::string(utf8);
    return *this;
}

// The host-side header (qnworld/qntools/FileName.h) declares it by value.
// NOLINTNEXTLINE(performance-unnecessary-value-param): signature fixed by the host's header
void FileName::setWide(QNWideString wide) {
    // The repair must come first, as the narrow form is made from the repaired string.
    wide_ = qnworld::standin::utf::repairUtf16(wide);
    narrow_ = QNConvert::UTF16_to_UTF8(wide_);
}

}  // namespace qnsdll
