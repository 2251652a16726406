#pragma once
#include <memory>
#include <string>
#include <vector>

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanData.h"

namespace qnworld {
class StagedFile;  // common/AtomicFile.h, the project's file writer
}

namespace qnworld::standin {

// The .qns file format (docs/qns-format.md). All functions report failure
// as false with one line of text in `error` naming the file and, for bad
// content, the offset, what was expected and what was found. They never
// read outside the file's bytes, whatever its sizes claim.

// Reads a scan and, for a multi-part scan, every part file it lists.
bool readScan(const std::string& utf8Path, ScanData& scan, std::string& error);
// Parses the bytes of one file (no parts are followed); `name` is used in
// messages only.
bool parseScan(const std::uint8_t* bytes, std::size_t size, const std::string& name, ScanData& scan,
               std::string& error);
// Writes a scan; for a multi-part scan the first file lists the parts and
// each part's lines go to its own file beside it. The files are staged and
// committed as one set (qnworld::commitTogether): a failure leaves the files
// that stood under those names before, and no temporary.
bool writeScan(const std::string& utf8Path, const ScanData& scan, std::string& error);
// The staging half of writeScan: appends the scan's files, written and
// finished, to `files` (part files first, the first file last), for the
// caller to commit together with files of its own.
bool stageScan(const std::string& utf8Path, const ScanData& scan,
               std::vector<qnworld::StagedFile>& files, std::string& error);

// A reader over an in-memory scan; `fileName` is what CurrentFileNameW
// returns and the base of scanParts' file names. Null with `error` set when
// the data is inconsistent (sizes, model name).
std::unique_ptr<QNSLinebyline> makeReader(ScanData scan, const QNWideString& fileName,
                                          std::string& error);
// A reader over the scan's files that reads their lines as it moves: the
// files are checked up front with readScan's checks and messages, and
// makeReader's, but only their heads are held, so what the reader holds
// does not grow with the scan. Each file is opened once, for the check, and
// its lines are read through that descriptor: a file renamed over the name
// later is never read. A file cut short after the check makes a move onto a
// line it no longer holds give -1, the reader staying on its line.
std::unique_ptr<QNSLinebyline> openScan(const std::string& utf8Path, std::string& error);

// The same in two steps, for a caller that wants more than one reader over
// one opening of the files (readers on other threads), or to learn at the
// end whether the files changed in place while they were read.
class OpenedScan;
// Opens and checks the files as openScan does; null with `error`.
std::shared_ptr<const OpenedScan> openScanFiles(const std::string& utf8Path, std::string& error);
// A reader of its own over the opened files; readers over one OpenedScan
// may move on different threads. Null with `error` when the files cannot
// give the lines after the last one.
std::unique_ptr<QNSLinebyline> readerOf(const std::shared_ptr<const OpenedScan>& scan,
                                        std::string& error);
// True when every file still has the size and modification time it had
// when it was opened; otherwise false with one line in `error` naming the
// file ("PATH: cannot read: the file changed while it was read").
bool unchangedSinceOpened(const OpenedScan& scan, std::string& error);

}  // namespace qnworld::standin
