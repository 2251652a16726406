#pragma once
#include <cstdint>
#include <string>

class TiXmlElement;

// Reading values out of the sensor position file, independently of the
// process locale ("1.5" is one and a half whatever LC_NUMERIC says).
//
// Element text follows the atoi/atof prefix rules: leading blanks are
// skipped, the longest number prefix is taken, text that does not begin
// with a number (or no text) counts as 0. Integers beyond the int32 range
// saturate.
//
// Attributes: a missing attribute, or a value that does not begin with a
// number, leaves the target unchanged; otherwise the number prefix is taken
// (an integer attribute "1.5" gives 1, "12abc" gives 12).
namespace qnworld::xmlvalue {

std::int32_t textToInt(const char* text);
double textToDouble(const char* text);

// An attribute value's number prefix into `target`; false, and `target`
// unchanged, when the value does not begin with a number.
bool valueToInt(const char* value, std::int32_t& target);
bool valueToDouble(const char* value, double& target);

void queryInt(const TiXmlElement* element, const char* name, std::int32_t& target);
void queryDouble(const TiXmlElement* element, const char* name, double& target);

// The first child element of `parent` named `name` (exact, case-sensitive);
// null when there is none. Comments, text and other nodes are never taken.
const TiXmlElement* child(const TiXmlElement* parent, const char* name);
// `underscoreName` first; `colonName` only when there is no child of the
// first name.
const TiXmlElement* child(const TiXmlElement* parent, const char* underscoreName,
                          const char* colonName);
// The element's text, "" when it has none (or the element is null).
const char* text(const TiXmlElement* element);

}  // namespace qnworld::xmlvalue
