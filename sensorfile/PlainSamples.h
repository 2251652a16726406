#pragma once
#include <cstddef>
#include <cstdint>

#include "sensorfile/SensorFileContent.h"

// The fast exact path through a data group: its content read straight from
// the bytes, for the plain form that sensor recorders write, with the
// results the XML parser and the sample lookup rules give for it.
//
// Plain form (ASCII only; blanks are space, tab, line feed, carriage return):
//   content := (blank | sample)* "</" group-name blank* ">"
//   sample  := "<" name blank* ("/>" | ">" (blank | field)* "</" name blank* ">")
//   field   := "<" name [blank+ name blank* "=" blank* quoted-value] blank* "/>"
// with names as the parser reads them (a letter or '_', then letters,
// digits, '_', '-', '.', ':'), quoted values without '&', '<' or control
// characters, at most 63 bytes long, and at most 16 fields a sample.
// Anything else (comments, text, entities, other constructs, attributes on
// a sample, a field with content) is not the plain form: the caller then
// reads the document as a whole.
namespace qnworld::plainsamples {

using qnworld::sensorfile::AngleSample;
using qnworld::sensorfile::FlagSample;
using qnworld::sensorfile::Group;
using qnworld::sensorfile::PositionSample;
using qnworld::sensorfile::SensorKind;

// A group's attributes, from just past its name to just before the '>'
// that ends its start tag: false when they are not `name="value"` pairs in
// the plain form above, or a name repeats. `id`/`idLength` point at the
// value of "id" (null without one).
bool groupId(const char* begin, const char* end, const char*& id, std::size_t& idLength);

// Where samples of each kind go; `limit` caps the samples of one group.
struct Sink {
    Group<AngleSample>* angles = nullptr;
    Group<PositionSample>* positions = nullptr;
    Group<FlagSample>* flags = nullptr;
    Group<AngleSample>* rolls = nullptr;
    Group<AngleSample>* pitches = nullptr;
    std::size_t limit = 0;
};

enum class Result { eRead, eNotPlain, eTooManySamples };

// Reads the content that starts at `p` (just past the group's start tag),
// its end tag included, appending each sample of kind `kind` to the sink's
// group of that kind (samples of eUnknown are only counted). On eRead,
// `after` is the byte past the end tag and `count` the samples read.
Result read(const char* p, const char* end, const char* groupName, std::size_t groupNameLength,
            SensorKind kind, const Sink& sink, const char*& after, std::size_t& count);

}  // namespace qnworld::plainsamples
