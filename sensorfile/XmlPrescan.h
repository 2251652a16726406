#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sensorfile/ReaderLimits.h"

// A cheap, iterative check of XML bytes before they are handed to the XML
// parser, which recurses once per nesting level, checks duplicate attributes
// in quadratic time, and reads past the end of its buffer on a UTF-8
// sequence cut short. The check follows the parser's own tokenising (tags,
// quoted and unquoted attribute values, comments, CDATA, declarations and
// other "<!"/"<?" constructs) far enough to see every element the parser
// would see. Where the check believes the parser stops, it stops too; the
// parser is then given only the bytes before that point (Outcome), so a
// stop the parser would not share cuts the document short, and the parser
// reports it not well formed, instead of reading bytes no check counted.
namespace qnworld::xmlprescan {

struct Limits {
    // Elements on one path from the top, the innermost included (an
    // empty-element tag, or a tag the parser gives up on, counts too).
    std::int32_t maxDepth = sensorfile::limits::kMaxDepth;
    std::int32_t maxAttributes = sensorfile::limits::kMaxAttributes;  // per element
    // Elements, attributes, text runs, comments, CDATA sections,
    // declarations and other "<!"/"<?" constructs in the whole document:
    // the parser keeps each as a node of some 100 to 240 bytes, so this
    // bounds the parse to about 4 GB; a sample of the position sensor is
    // nine nodes (five elements, four attributes).
    std::int64_t maxNodes = sensorfile::limits::kMaxNodes;
};

enum class Verdict {
    eTrusted,
    eNulByte,  // a NUL byte anywhere
    eBadUtf8,  // a lead byte (0xC0-0xFF) without its continuation bytes
    eTooDeep,  // more nested elements than maxDepth
    eTooManyAttributes,
    eTooManyNodes,
};

struct Outcome {
    Verdict verdict = Verdict::eTrusted;
    // The bytes from the start that the parser may be given when the verdict
    // is eTrusted: all of them where the check read to the end, else those
    // before the point where it stopped.
    std::size_t trustedBytes = 0;
};

Outcome check(const std::string& bytes, const Limits& limits = Limits());

// Told of the elements as the check finds them; may take over an element's
// content.
class Visitor {
public:
    // An element's start tag `<name ...>` (not an empty-element tag) ends
    // just before `content`; `depth` counts it (1 for a top-level element).
    // Returns null to let the check go on inside the element, or the byte
    // just past the element's end tag when the visitor has read the content
    // and the end tag itself: the check then goes on from there, the element
    // closed, none of its content counted.
    virtual const char* enter(std::int32_t depth, const char* name, std::size_t nameLength,
                              const char* content) = 0;
    // An end tag closes the element at `depth`.
    virtual void leave(std::int32_t depth) = 0;

protected:
    ~Visitor() = default;
};

// The two halves of check over `size` bytes at `data`: the encoding (NUL
// bytes, UTF-8 sequences cut short), then the structure (depth, attributes,
// nodes), telling `visitor` (may be null) of the elements. A cut at
// trustedBytes never splits a UTF-8 sequence of bytes checkEncoding trusts.
Verdict checkEncoding(const char* data, std::size_t size);
Outcome checkStructure(const char* data, std::size_t size, const Limits& limits, Visitor* visitor);

// Turns "\r\n" and a lone "\r" into "\n", as the parser's own file loading
// does.
void normaliseLineEnds(std::string& bytes);

}  // namespace qnworld::xmlprescan
