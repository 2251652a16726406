#pragma once
#include <string>

#include "qnworld/qns/QNWide.h"

namespace qnsdll {

// A file path held in both forms: UTF-16 (w_str) and UTF-8 (c_str).
// Construction from wide text converts unpaired surrogates to U+FFFD.
class FileName {
public:
    FileName() = default;
    explicit FileName(const QNWideString& wide);
    explicit FileName(const QNWideChar* wide);
    // From UTF-8; invalid sequences become U+FFFD.
    static FileName FromUtf8(const std::string& utf8);

    const char* c_str() const { return narrow_.c_str(); }
    const QNWideChar* w_str() const { return wide_.c_str(); }

    // Removes `ext` (e.g. ".qns") when the name ends in it, ASCII letters
    // compared without case. Returns whether it was removed.
    bool RemoveExt(const char* ext);
    // Appends UTF-8 text.
    FileName& operator+=(const std::string& utf8);
    FileName& operator+=(const char* utf8);

private:
    void setWide(QNWideString wide);
    QNWideString wide_;
    std::string narrow_;
};

}  // namespace qnsdll
