#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A cheap, iterative check of XML bytes before they are handed to the XML
// parser, which recurses once per nesting level, checks duplicate attributes
// in quadratic time, and reads past the end of its buffer on a UTF-8
// sequence cut short. The check follows the parser's own tokenising (tags,
// quoted and unquoted attribute values, comments, CDATA, declarations and
// other "<!"/"<?" constructs) far enough to see every element the parser
// would see; where the parser would stop with an error, the check stops too
// and the bytes before count.
namespace xmlprescan {

struct Limits {
    std::int32_t maxDepth = 128;
    std::int32_t maxAttributes = 64;  // per element
    // Elements, text runs, comments, CDATA sections, declarations and other
    // "<!"/"<?" constructs in the whole document: the parser keeps each as a
    // node of some 240 bytes, so this bounds the parse to about 4 GB; a
    // sample of the position sensor is five nodes.
    std::int64_t maxNodes = 16'000'000;
};

enum class Verdict {
    eTrusted,
    eNulByte,  // a NUL byte anywhere
    eBadUtf8,  // a lead byte (0xC0-0xFF) without its continuation bytes
    eTooDeep,  // more nested elements than maxDepth
    eTooManyAttributes,
    eTooManyNodes,
};

Verdict check(const std::string& bytes, const Limits& limits = Limits());

// Turns "\r\n" and a lone "\r" into "\n", as the parser's own file loading
// does.
void normaliseLineEnds(std::string& bytes);

}  // namespace xmlprescan
