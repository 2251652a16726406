#pragma once
#include <string>

#include "qnworld/Export.h"

class QNSLinebyline;

// Encoder export: for scans of the profiler model with encoders ("Orvex 7311
// Profilermode enc"), one text file per file part of the scan with the
// encoder values of each of its lines.
//
// File name: the part's file name without ".qns", then `suffix`, then ".enc"
// (scan01.qns with "_enc" gives scan01_enc.enc), beside the part.
// Content: one line per scan line of the part, in order,
//   "<n> <GetEnc3> <GetEnc2> <lineValue>\n"
// n counts from 1 at the part's first line; the three values are written as
// doubles in the default stream notation (six significant digits, so a
// lineValue of 1234567 reads "1.23457e+06"), whatever the process locale.
//
// An existing encoder file is never overwritten. A file is written under a
// temporary name beside the target and renamed into place only once it is
// complete, so a failed run leaves no file that a later run would take for
// done. Both calls move the reader's current line; the reader must not be
// used by anything else meanwhile. One thread at a time.

// Writes the file of every part scanParts.first .. scanParts.end - 1 (the end
// is read again before each part). True when the model is another one (no
// file written) or every part succeeded; false when any part failed (the
// other parts are still written).
QNWORLD_API bool MakeEncFile(QNSLinebyline* reader, const std::string& suffix);

// Writes the file of part `partIndex`. The reader is first moved onto the
// part's first line (forward, or back to line 0 and forward); afterwards it
// stands on the line after the part, or wherever advanceLines last stopped
// when it returned -1 (the file then ends with the last line read).
// True when the file was written completely or already exists (the reader is
// then not moved). False, with no file and no temporary left, when:
// `partIndex` lies outside scanParts (nothing is done), the model is not the
// profiler model with encoders, the part's first line cannot be reached, or
// the file cannot be created, written, closed or renamed into place, or its
// name is taken by a FIFO, a socket or a device (left alone, never opened).
// A file that exists but cannot be read counts as absent: it is replaced
// when it can be opened for writing, else kept (false).
QNWORLD_API bool WreiteEnc2File(QNSLinebyline* reader, int partIndex, const std::string& suffix);
