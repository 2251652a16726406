/*
 * Turns text from the XML tree into numbers through one pair of prefix parsers shared by the
 * element-text and attribute functions. Those parsers write their target only on success, so a
 * failed read leaves what was there: the 0 set by the text functions, or the caller's own value
 * for attributes. The lookups accept a null element, so their results can be passed on unchecked.
 */
#include "sensorfile/XmlValues.h"

#include <locale.h>
#include <stdlib.h>

#include <tinyxml.h>
#include <climits>

namespace qnworld::xmlvalue {
namespace {

// The "C" locale, made once; null only when the C library cannot make it,
// in which case the process locale is used.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Parses the integer prefix of `text`; false when there is none.
bool parseInt(const char* text, std::int32_t& value) {
    char* end = nullptr;
    const long long parsed =
        cLocale() != nullptr ? strtoll_l(text, &end, 10, cLocale()) : strtoll(text, &end, 10);
    // The result alone cannot tell "0" from "abc", as both give 0; an unmoved `end` shows that no
    // digits were read.
    if (end == text) {
        return false;
    }
    // "3000000000" is stored as 2147483647. Digits too many even for long long end here too, since
    // strtoll then returns its own limit.
    if (parsed > INT32_MAX) {
        value = INT32_MAX;
    } else if (parsed < INT32_MIN) {
        value = INT32_MIN;
    } else {
        value = static_cast<std::int32_t>(parsed);
    }
    return true;
}

// Text such as "nan" or "inf" counts as a number here, so callers that need a finite value must
// test for it.
bool parseDouble(const char* text, double& value) {
    char* end = nullptr;
    const double parsed =
        cLocale() != nullptr ? strtod_l(text, &end, cLocale()) : strtod(text, &end);
    if (end == text) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

std::int32_t textToInt(const char* text) {
    std::int32_t value = 0;
    if (text != nullptr) {
        parseInt(text, value);
    }
    return value;
}

double textToDouble(const char* text) {
    double value = 0.0;
    if (text != nullptr) {
        parseDouble(text, value);
    }
    return value;
}

// Unlike the text functions, this passes `value` straight to the parser, so it must not be null.
bool valueToInt(const char* value, std::int32_t& target) { return parseInt(value, target); }

bool valueToDouble(const char* value, double& target) { return parseDouble(value, target); }

void queryInt(const TiXmlElement* element, const char* name, std::int32_t& target) {
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    if (value != nullptr) {
        parseInt(value, target);
    }
}

void queryDouble(const TiXmlElement* element, const char* name, double& target) {
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    if (value != nullptr) {
        parseDouble(value, target);
    }
}

const TiXmlElement* child(const TiXmlElement* parent, const char* name) {
    return parent != nullptr ? parent->FirstChildElement(name) : nullptr;
}

// An underscore child wins even where a colon one stands before it in the file.
const TiXmlElement* child(const TiXmlElement* parent, const char* underscoreName,
                          const char* colonName) {
    const TiXmlElement* found = child(parent, underscoreName);
    return found != nullptr ? found : child(parent, colonName);
}

const char* text(const TiXmlElement* element) {
    const char* found = element != nullptr ? element->GetText() : nullptr;
    return found != nullptr ? found : "";
}

}  // namespace qnworld::xmlvalue
