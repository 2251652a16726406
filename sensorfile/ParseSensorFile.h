#pragma once
#include <cstddef>
#include <string>

#include "sensorfile/MappedFile.h"
#include "sensorfile/SensorFileContent.h"

// Reading a sensor position file into its Content: the one reader of the
// file, used by the plug-in and by every tool that reports on the file. It
// touches no scan and keeps no state.
//
// Two paths give the same Content:
// - the fast path reads the file front to back through its mapping, the
//   data groups' samples straight from the bytes (PlainSamples.h) and the
//   rest, a small skeleton, through the XML parser; memory holds the
//   samples, not the file;
// - where a data group is not in the plain form, the whole document goes
//   through the XML parser, as the reference path parseWholeDocument does.
//
// Bounds (what a file may hold before it is refused):
// - no NUL byte and no UTF-8 lead byte without its continuation bytes (the
//   XML parser over-reads on a sequence cut short);
// - elements nested at most 128 deep (the innermost, even an empty one,
//   included) and at most 64 attributes an element;
// - at most 16 million nodes (elements, attributes, text runs, comments and
//   other constructs) outside the data groups read on the fast path;
// - at most 2^24 samples in one data group and 2^25 in all groups read on
//   the fast path (a sample holds 24 to 32 bytes here, and a combined
//   sample some 280 bytes once the file is bound to a scan);
// - a document read whole at most 1 GiB; a mapped file at most 64 GiB.
// Within them a parse holds at most 84 bytes per byte of the file, and the
// parser's tree at most 240 bytes a node (tests/sensorfile/
// ReaderMemoryTest.cpp; docs/sensor-position-file.md).
namespace qnworld::sensorfile {

enum class Refusal {
    eNone,
    eTooLarge,
    eReadError,
    eNulByte,
    eBadUtf8,
    eTooDeep,
    eTooManyAttributes,
    eTooManyNodes,
    eNoSensors,  // no root element, or no "sensors" under it
    eTooManySamples,
};

// One line, without the file name, saying why a file was refused; "" for
// eNone.
const char* describe(Refusal refusal);

// Opens the file at `path` (a regular file only, never blocking; see
// MappedFile.h). False when it cannot be opened. True otherwise, with
// `refusal` eTooLarge or eReadError when it cannot be read.
bool open(const char* path, MappedFile& file, Refusal& refusal);

// Parses the opened file into `content`, handing back the pages it has
// read. eNone when the content was read; otherwise the reason, and
// `content` is unspecified. Allocation failures propagate as exceptions.
// The file must not shrink while it is read.
Refusal parse(MappedFile& file, Content& content);

enum class ReadPath { eFast, eWholeDocument };

// The same over `size` bytes in memory; `file` (may be null) is the mapping
// they lie in, `path` (may be null) tells which path gave the content.
Refusal parse(const char* data, std::size_t size, Content& content, MappedFile* file,
              ReadPath* path);

// The reference path: the whole document through the XML parser.
Refusal parseWholeDocument(std::string&& bytes, Content& content);

}  // namespace qnworld::sensorfile
