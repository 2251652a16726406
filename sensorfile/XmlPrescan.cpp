#include "sensorfile/XmlPrescan.h"

#include <cstring>

namespace qnworld::xmlprescan {
namespace {

// The sequence length the check demands after a lead byte: stricter than
// the parser's own table, which never asks for more.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0xC0) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    return 4;
}

Verdict checkBytes(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) {
            return Verdict::eNulByte;
        }
        const std::size_t length = sequenceLength(b);
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= n) {
                return Verdict::eBadUtf8;
            }
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if (c < 0x80 || c > 0xBF) {
                return Verdict::eBadUtf8;
            }
        }
        i += static_cast<std::size_t>(length - 1);
    }
    return Verdict::eTrusted;
}

bool isAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The parser's letters: ASCII letters and every byte from 127 up.
bool isNameStart(unsigned char c) { return isAsciiAlpha(c) || c >= 127 || c == '_'; }

bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

class Scanner {
public:
    Scanner(const char* data, std::size_t size, const Limits& limits, Visitor* visitor)
        : begin_(data), p_(data), end_(data + size), limits_(limits), visitor_(visitor) {}

    Outcome run() {
        for (;;) {
            // Inside an element, blanks with a three-byte one among them are
            // a text node of their own in legacy mode when a tag follows
            // (text that follows joins them, and is counted as text).
            if (skipSpace() && depth_ > 0 && (p_ == end_ || *p_ == '<') && !addNode()) {
                return refused();
            }
            if (p_ == end_) {
                return trusted();
            }
            if (*p_ != '<') {
                if (depth_ == 0) {
                    // The parser stops at text outside every element.
                    return trusted();
                }
                if (!addNode()) {
                    return refused();
                }
                if (!text()) {
                    return trusted();
                }
                continue;
            }
            const bool endTag = depth_ > 0 && startsWith("</");
            if (!endTag && !addNode()) {
                return refused();
            }
            Step step = Step::eGoOn;
            if (startsWithNoCase("<?xml")) {
                step = declaration();
            } else if (startsWith("<!--")) {
                step = skipPast("-->", 4);
            } else if (startsWith("<![CDATA[")) {
                step = skipPast("]]>", 9);
            } else if (endTag) {
                if (visitor_ != nullptr) {
                    visitor_->leave(depth_);
                }
                --depth_;
                step = skipPast(">", 2);
            } else if (p_ + 1 < end_ && isNameStart(static_cast<unsigned char>(p_[1]))) {
                step = element();
            } else {
                step = skipPast(">", 1);
            }
            if (step == Step::eStop) {
                return trusted();
            }
            if (step == Step::eReject) {
                return refused();
            }
        }
    }

private:
    enum class Step { eGoOn, eStop, eReject };

    // The parser may read what the check has read, up to where it stands.
    Outcome trusted() const { return {Verdict::eTrusted, static_cast<std::size_t>(p_ - begin_)}; }
    Outcome refused() const { return {verdict_, 0}; }

    // Counts one more node; false, with the verdict set, beyond the cap.
    bool addNode() {
        if (++nodes_ > limits_.maxNodes) {
            verdict_ = Verdict::eTooManyNodes;
            return false;
        }
        return true;
    }

    bool startsWith(const char* text) const {
        const std::size_t len = std::strlen(text);
        return static_cast<std::size_t>(end_ - p_) >= len && std::memcmp(p_, text, len) == 0;
    }

    bool startsWithNoCase(const char* text) const {
        const std::size_t len = std::strlen(text);
        if (static_cast<std::size_t>(end_ - p_) < len) {
            return false;
        }
        for (std::size_t i = 0; i < len; ++i) {
            unsigned char c = static_cast<unsigned char>(p_[i]);
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<unsigned char>(c - 'A' + 'a');
            }
            if (c != static_cast<unsigned char>(text[i])) {
                return false;
            }
        }
        return true;
    }

    // The parser skips blanks and, in UTF-8 mode, byte order marks and the
    // noncharacters U+FFFE and U+FFFF; skipping them in either mode sees at
    // least what the parser sees. True when a three-byte blank was among
    // them: outside UTF-8 mode the parser keeps those as text.
    bool skipSpace() {
        bool wide = false;
        while (p_ < end_) {
            if (isSpace(static_cast<unsigned char>(*p_))) {
                ++p_;
            } else if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF &&
                       ((static_cast<unsigned char>(p_[1]) == 0xBB &&
                         static_cast<unsigned char>(p_[2]) == 0xBF) ||
                        (static_cast<unsigned char>(p_[1]) == 0xBF &&
                         (static_cast<unsigned char>(p_[2]) == 0xBE ||
                          static_cast<unsigned char>(p_[2]) == 0xBF)))) {
                p_ += 3;
                wide = true;
            } else {
                break;
            }
        }
        return wide;
    }

    // First occurrence of `text` from p_, or end_.
    const char* find(const char* text) const {
        const std::size_t len = std::strlen(text);
        for (const char* q = p_; static_cast<std::size_t>(end_ - q) >= len; ++q) {
            if (std::memcmp(q, text, len) == 0) {
                return q;
            }
        }
        return end_;
    }

    Step skipPast(const char* terminator, std::size_t opening) {
        p_ += opening;
        const char* at = find(terminator);
        if (at == end_) {
            // The parser takes the rest as this one construct, as the check
            // has just read it.
            p_ = end_;
            return Step::eStop;
        }
        p_ = at + std::strlen(terminator);
        return Step::eGoOn;
    }

    // At '&'. The parser replaces "&#x...;" and "&#...;" by one character and
    // goes on after the first ';', as long as the characters between the
    // last 'x' (or '#') before that ';' and the ';' are digits: such an
    // entity may run over '<' and quotes. False where the parser fails.
    bool entity() {
        if (end_ - p_ >= 3 && p_[1] == '#') {
            const bool hex = p_[2] == 'x';
            const char* from = p_ + (hex ? 3 : 2);
            if (from >= end_) {
                return false;
            }
            const auto* semicolon = static_cast<const char*>(
                std::memchr(from, ';', static_cast<std::size_t>(end_ - from)));
            if (semicolon == nullptr) {
                return false;
            }
            const char mark = hex ? 'x' : '#';
            for (const char* q = semicolon - 1; *q != mark; --q) {
                const unsigned char c = static_cast<unsigned char>(*q);
                const bool digit = (c >= '0' && c <= '9') ||
                                   (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
                if (!digit) {
                    return false;
                }
            }
            p_ = semicolon + 1;
            return true;
        }
        // Named and unknown entities take a fixed run of letters and ';'.
        ++p_;
        return true;
    }

    // Element content up to the next '<'; false where the parser stops.
    bool text() {
        while (p_ < end_ && *p_ != '<') {
            if (*p_ == '&') {
                if (!entity()) {
                    return false;
                }
            } else {
                ++p_;
            }
        }
        return p_ < end_;
    }

    // At the opening quote; the value ends at the same quote character.
    Step quotedValue() {
        const char quote = *p_++;
        while (p_ < end_ && *p_ != quote) {
            if (*p_ == '&') {
                if (!entity()) {
                    return Step::eStop;
                }
            } else {
                ++p_;
            }
        }
        if (p_ == end_) {
            return Step::eStop;
        }
        ++p_;
        return Step::eGoOn;
    }

    // An attribute: name, '=', quoted or unquoted value. Stops where the
    // parser would report an error.
    Step attribute() {
        if (p_ == end_ || !isNameStart(static_cast<unsigned char>(*p_))) {
            return Step::eStop;
        }
        while (p_ < end_ && isNameChar(static_cast<unsigned char>(*p_))) {
            ++p_;
        }
        skipSpace();
        if (p_ == end_ || *p_ != '=') {
            return Step::eStop;
        }
        ++p_;
        skipSpace();
        if (p_ == end_) {
            return Step::eStop;
        }
        if (*p_ == '"' || *p_ == '\'') {
            return quotedValue();
        }
        while (p_ < end_ && !isSpace(static_cast<unsigned char>(*p_)) && *p_ != '/' && *p_ != '>') {
            if (*p_ == '"' || *p_ == '\'') {
                return Step::eStop;
            }
            ++p_;
        }
        return p_ == end_ ? Step::eStop : Step::eGoOn;
    }

    Step element() {
        // The parser keeps an element, one level below its parent, from its
        // first byte on: an empty-element tag, and a tag it gives up on,
        // count as deep as an element with content.
        if (depth_ >= limits_.maxDepth) {
            verdict_ = Verdict::eTooDeep;
            return Step::eReject;
        }
        // The parser decides on an element by the byte after '<', then skips
        // blanks before the name as everywhere else: "<\uFFFF a>" is an
        // element named "a" in UTF-8 mode.
        ++p_;
        skipSpace();
        if (p_ == end_ || !isNameStart(static_cast<unsigned char>(*p_))) {
            return Step::eStop;
        }
        const char* name = p_;
        while (p_ < end_ && isNameChar(static_cast<unsigned char>(*p_))) {
            ++p_;
        }
        const auto nameLength = static_cast<std::size_t>(p_ - name);
        std::int32_t attributes = 0;
        for (;;) {
            skipSpace();
            if (p_ == end_) {
                return Step::eStop;
            }
            if (*p_ == '/') {
                ++p_;
                if (p_ == end_ || *p_ != '>') {
                    return Step::eStop;
                }
                ++p_;
                return Step::eGoOn;
            }
            if (*p_ == '>') {
                ++p_;
                ++depth_;
                if (visitor_ != nullptr) {
                    if (const char* after = visitor_->enter(depth_, name, nameLength, p_)) {
                        p_ = after;
                        --depth_;
                    }
                }
                return Step::eGoOn;
            }
            if (++attributes > limits_.maxAttributes) {
                verdict_ = Verdict::eTooManyAttributes;
                return Step::eReject;
            }
            // The parser keeps each attribute as a node of its own.
            if (!addNode()) {
                return Step::eReject;
            }
            const Step step = attribute();
            if (step != Step::eGoOn) {
                return step;
            }
        }
    }

    // "<?xml": the parser reads the attributes version, encoding and
    // standalone (names matched by prefix, any case) with their quoted
    // values, passes over any other word, and ends at the first '>' outside
    // a value.
    Step declaration() {
        p_ += 5;
        for (;;) {
            if (p_ == end_) {
                return Step::eStop;
            }
            if (*p_ == '>') {
                ++p_;
                return Step::eGoOn;
            }
            skipSpace();
            if (p_ == end_) {
                return Step::eStop;
            }
            if (startsWithNoCase("version") || startsWithNoCase("encoding") ||
                startsWithNoCase("standalone")) {
                const Step step = attribute();
                if (step != Step::eGoOn) {
                    return step;
                }
            } else {
                while (p_ < end_ && *p_ != '>' && !isSpace(static_cast<unsigned char>(*p_))) {
                    ++p_;
                }
            }
        }
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    const Limits& limits_;
    Visitor* visitor_;
    std::int32_t depth_ = 0;
    std::int64_t nodes_ = 0;
    Verdict verdict_ = Verdict::eTrusted;
};

}  // namespace

Outcome check(const std::string& bytes, const Limits& limits) {
    const Verdict encoding = checkEncoding(bytes.data(), bytes.size());
    if (encoding != Verdict::eTrusted) {
        return {encoding, 0};
    }
    return checkStructure(bytes.data(), bytes.size(), limits, nullptr);
}

Verdict checkEncoding(const char* data, std::size_t size) { return checkBytes(data, size); }

Outcome checkStructure(const char* data, std::size_t size, const Limits& limits, Visitor* visitor) {
    return Scanner(data, size, limits, visitor).run();
}

void normaliseLineEnds(std::string& bytes) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            bytes[out++] = '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            bytes[out++] = bytes[i];
        }
    }
    bytes.resize(out);
}

}  // namespace qnworld::xmlprescan
