#pragma once
#include <string>

#include "sensors/SensorFileContent.h"

// Reading a sensor position file into its Content: the one reader of the
// file, used by the plug-in and by every tool that reports on the file. It
// touches no scan and keeps no state.
//
// Bounds (what a file may hold before it is refused):
// - at most 1 GiB on disk;
// - no NUL byte and no UTF-8 lead byte without its continuation bytes (the
//   XML parser over-reads on a sequence cut short);
// - elements nested at most 128 deep and at most 64 attributes an element;
// - at most 16 million nodes (elements, text runs, comments and other
//   constructs) in the whole document.
namespace sensorfile {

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
};

// One line, without the file name, saying why a file was refused; "" for
// eNone.
const char* describe(Refusal refusal);

// Reads the file at `path` (a regular file only, never blocking; see
// RegularFile.h). False when it cannot be opened. True otherwise, with the
// bytes, or with `refusal` eTooLarge or eReadError and no bytes.
bool readFile(const char* path, std::string& bytes, Refusal& refusal);

// Parses `bytes` (taken over and released) into `content`. eNone when the
// content was read; otherwise the reason, and `content` is unspecified.
// Allocation failures propagate as exceptions.
Refusal parse(std::string&& bytes, Content& content);

}  // namespace sensorfile
