/*
 * Turns the bytes of one data group into typed samples in a single forward pass, without building
 * a tree. The small scanners each take a position and return the one just past what they matched,
 * or null, and a null passes up until read reports eNotPlain. For each element, read has sample
 * collect the fields as pointers into the input, then append looks them up by name through the
 * shared sample rules and stores the result in the sink's group. The input bytes must therefore
 * stay in place until read returns. No state is kept between calls.
 */
#include "sensorfile/PlainSamples.h"

#include <cstring>
#include <type_traits>

#include "sensorfile/ReaderLimits.h"
#include "sensorfile/SampleFields.h"
#include "sensorfile/XmlValues.h"

namespace qnworld::plainsamples {
namespace {

constexpr std::size_t kMaxFields = 16;
constexpr std::size_t kMaxValueLength = sensorfile::limits::kMaxPlainValueBytes;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Bytes of 0x80 and above fail whether char is signed (negative, so below 0x20) or unsigned. Tabs
// and line breaks fail too, while the other kind of quote is allowed.
bool isValueChar(char c, char quote) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != quote;
}

const char* skipBlanks(const char* p, const char* end) {
    while (p < end && isBlank(*p)) ++p;
    return p;
}

// A name at p; null when there is none.
const char* name(const char* p, const char* end) {
    if (p == end || !isNameStart(*p)) return nullptr;
    ++p;
    while (p < end && isNameChar(*p)) ++p;
    return p;
}

// `a` points into the input and has no terminating NUL, so the lengths must match before memcmp
// runs.
bool equals(const char* a, std::size_t aLength, const char* b) {
    return aLength == std::strlen(b) && std::memcmp(a, b, aLength) == 0;
}

// `name="value"` (or single quotes) at p; null when not plain.
const char* attribute(const char* p, const char* end, const char*& attrName,
                      std::size_t& attrNameLength, const char*& value, std::size_t& valueLength) {
    const char* nameEnd = name(p, end);
    if (nameEnd == nullptr) return nullptr;
    attrName = p;
    attrNameLength = static_cast<std::size_t>(nameEnd - p);
    p = skipBlanks(nameEnd, end);
    if (p == end || *p != '=') return nullptr;
    p = skipBlanks(p + 1, end);
    if (p == end || (*p != '"' && *p != '\'')) return nullptr;
    const char quote = *p++;
    value = p;
    while (p < end && isValueChar(*p, quote)) ++p;
    // The loop also stops at a forbidden character or at the end of input; only the matching quote
    // completes the value.
    if (p == end || *p != quote) return nullptr;
    valueLength = static_cast<std::size_t>(p - value);
    // This cap lets valueOf copy the value and its NUL into a fixed buffer of 64 bytes.
    if (valueLength > kMaxValueLength) return nullptr;
    return p + 1;
}

// "</" name blank* ">" at p; null when not that end tag.
const char* endTag(const char* p, const char* end, const char* tagName, std::size_t length) {
    // The 3 counts "</" and at least one byte after the name: for the name "ab", "</ab>" needs 5
    // bytes. A longer name such as "</abc>" passes the comparison but fails below, where 'c' is
    // neither blank nor '>'.
    if (end - p < static_cast<std::ptrdiff_t>(length + 3) || p[0] != '<' || p[1] != '/' ||
        std::memcmp(p + 2, tagName, length) != 0) {
        return nullptr;
    }
    p = skipBlanks(p + 2 + length, end);
    return p < end && *p == '>' ? p + 1 : nullptr;
}

struct Field {
    const char* name;
    std::size_t nameLength;
    const char* value;  // null without a "value" attribute
    std::size_t valueLength;
};

// One Sample is reused for a whole group, so entries from `count` on are stale and must not be
// read.
struct Sample {
    Field fields[kMaxFields];
    std::size_t count = 0;

    // The first field named `a`, else the first named `b`; null for none.
    const Field* find(const char* a, const char* b) const {
        // The full pass for `a` comes first, so an `a` field wins even when a `b` field stands
        // earlier in the file. Among duplicates the first wins.
        for (std::size_t i = 0; i < count; ++i) {
            if (equals(fields[i].name, fields[i].nameLength, a)) return &fields[i];
        }
        if (b == nullptr) return nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            if (equals(fields[i].name, fields[i].nameLength, b)) return &fields[i];
        }
        return nullptr;
    }
};

// The field's "value" read by the attribute rules: unchanged when missing
// or not a number.
template <class T>
void valueOf(const Field* field, T& target) {
    if (field == nullptr || field->value == nullptr) return;
    // The conversions get a NUL-terminated copy because the value in the input is followed by its
    // quote, not by a NUL.
    char text[kMaxValueLength + 1];
    std::memcpy(text, field->value, field->valueLength);
    text[field->valueLength] = '\0';
    if constexpr (std::is_same_v<T, double>) {
        qnworld::xmlvalue::valueToDouble(text, target);
    } else {
        qnworld::xmlvalue::valueToInt(text, target);
    }
}

// A sample element at p ('<' seen); null when not plain.
const char* sample(const char* p, const char* end, Sample& s) {
    s.count = 0;
    const char* sampleName = p + 1;
    const char* nameEnd = name(sampleName, end);
    if (nameEnd == nullptr) return nullptr;
    const auto sampleNameLength = static_cast<std::size_t>(nameEnd - sampleName);
    p = skipBlanks(nameEnd, end);
    // An empty element such as "<s/>" is still a sample, with no fields.
    if (end - p >= 2 && p[0] == '/' && p[1] == '>') return p + 2;
    if (p == end || *p != '>') return nullptr;
    ++p;
    for (;;) {
        p = skipBlanks(p, end);
        if (p == end || *p != '<') return nullptr;
        // Testing for the end tag before the field limit lets a sample with exactly 16 fields
        // through; a 17th makes it not plain.
        if (end - p >= 2 && p[1] == '/') {
            return endTag(p, end, sampleName, sampleNameLength);
        }
        if (s.count == kMaxFields) return nullptr;
        Field& f = s.fields[s.count];
        const char* fieldEnd = name(p + 1, end);
        if (fieldEnd == nullptr) return nullptr;
        f.name = p + 1;
        f.nameLength = static_cast<std::size_t>(fieldEnd - f.name);
        // Clears what an earlier sample left in this slot, so a field without "value" is not given
        // an old number.
        f.value = nullptr;
        f.valueLength = 0;
        p = fieldEnd;
        if (p < end && isBlank(*p)) {
            p = skipBlanks(p, end);
            // At most one attribute is taken: a second one fails the "/>" test below. An attribute
            // with another name is accepted but leaves `value` null.
            if (p < end && isNameStart(*p)) {
                const char* attrName;
                std::size_t attrNameLength;
                const char* value;
                std::size_t valueLength;
                p = attribute(p, end, attrName, attrNameLength, value, valueLength);
                if (p == nullptr) return nullptr;
                if (equals(attrName, attrNameLength, sensorfile::kValueAttribute)) {
                    f.value = value;
                    f.valueLength = valueLength;
                }
                p = skipBlanks(p, end);
            }
        }
        if (end - p < 2 || p[0] != '/' || p[1] != '>') return nullptr;
        p += 2;
        ++s.count;
    }
}

// A plain sample as the source of the sample rules (SampleFields.h).
struct PlainSampleSource {
    const Sample& sample;

    const Field* field(const sensorfile::FieldName& name) const {
        return sample.find(name.underscore, name.colon);
    }
    template <class T>
    void read(const Field* field, T& target) const {
        valueOf(field, target);
    }
};

template <SensorKind Kind>
void append(const Sample& s, Group<sensorfile::SampleOf<Kind>>& group) {
    // A sample without a time element is still appended, holding its defaults, so the group grows
    // by one per element. Values stay in the sensor's unit, as no UnitRule is applied here.
    sensorfile::SampleOf<Kind> sample;
    sensorfile::readSample<Kind>(PlainSampleSource{s}, sample);
    group.samples.push_back(sample);
}

}  // namespace

// `id` may already be set when a later attribute makes this return false, so use it only after
// true. It points into the input and is not NUL-terminated.
bool groupId(const char* begin, const char* end, const char*& id, std::size_t& idLength) {
    id = nullptr;
    idLength = 0;
    constexpr std::size_t kMaxAttributes = 16;
    const char* names[kMaxAttributes];
    std::size_t lengths[kMaxAttributes];
    std::size_t count = 0;
    const char* p = begin;
    for (;;) {
        const char* q = skipBlanks(p, end);
        if (q == end) return true;
        // Each attribute needs a blank before it, so a="1"b="2" is refused. The count test keeps
        // the arrays in bounds; 16 attributes still pass, as the end is tested first.
        if (q == p || count == kMaxAttributes) return false;
        const char* value;
        std::size_t valueLength;
        p = attribute(q, end, names[count], lengths[count], value, valueLength);
        if (p == nullptr) return false;
        for (std::size_t i = 0; i < count; ++i) {
            if (lengths[i] == lengths[count] &&
                std::memcmp(names[i], names[count], lengths[i]) == 0) {
                return false;
            }
        }
        if (equals(names[count], lengths[count], "id")) {
            id = value;
            idLength = valueLength;
        }
        ++count;
    }
}

// On a result other than eRead, samples appended so far remain in the sink and `count` is partial,
// so the caller must discard them before reading the group another way.
Result read(const char* p, const char* end, const char* groupName, std::size_t groupNameLength,
            SensorKind kind, const Sink& sink, const char*& after, std::size_t& count) {
    count = 0;
    Sample s;
    for (;;) {
        p = skipBlanks(p, end);
        if (p == end || *p != '<') return Result::eNotPlain;
        if (end - p >= 2 && p[1] == '/') {
            after = endTag(p, end, groupName, groupNameLength);
            return after != nullptr ? Result::eRead : Result::eNotPlain;
        }
        p = sample(p, end, s);
        if (p == nullptr) return Result::eNotPlain;
        // Counted before it is stored: with a limit of 2, the third sample returns here with
        // `count` 3 and only two appended.
        if (++count > sink.limit) return Result::eTooManySamples;
        // The sink's pointer for `kind` must not be null once the group holds a sample. Rolls and
        // pitches share the angle sample type but go to their own groups.
        switch (kind) {
            case SensorKind::eAngle:
                append<SensorKind::eAngle>(s, *sink.angles);
                break;
            case SensorKind::ePosition:
                append<SensorKind::ePosition>(s, *sink.positions);
                break;
            case SensorKind::eFlag:
                append<SensorKind::eFlag>(s, *sink.flags);
                break;
            case SensorKind::eRoll:
                append<SensorKind::eRoll>(s, *sink.rolls);
                break;
            case SensorKind::ePitch:
                append<SensorKind::ePitch>(s, *sink.pitches);
                break;
            // Nothing is stored, yet these samples still have to be plain and count towards the
            // limit.
            case SensorKind::eUnknown:
                break;
        }
    }
}

}  // namespace qnworld::plainsamples
