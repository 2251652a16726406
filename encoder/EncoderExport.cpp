#include "qnworld/encoder/EncoderExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include "common/AtomicFile.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "encoder/ScopedFile.h"
#include "qnworld/qns/QNModelProfiler.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qntools/FileName.h"

namespace {

constexpr const char* kEncoderModelName = "Orvex 7311 Profilermode enc";

// Whether the finished file may be renamed over `path`. A file there that the
// existence probe could not read is replaced only when it can be opened for
// writing, as truncating it in place would need; renaming alone would also
// replace a file its owner has closed to writing.
bool mayReplace(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == ENOENT;
}

// Moves the reader onto `first`: forward when it stands before it, else back
// to line 0 and forward. Results are judged by the caller through
// CurrentLine.
void positionAt(QNSLinebyline* reader, std::int32_t first) {
    const std::int32_t current = reader->CurrentLine();
    if (current < first) {
        // From no line (-1) the step to the largest index does not fit.
        const std::int64_t step = static_cast<std::int64_t>(first) - current;
        if (step <= std::numeric_limits<std::int32_t>::max()) {
            reader->advanceLines(static_cast<std::int32_t>(step));
        }
    } else if (current > first) {
        reader->SkipTo(0, false);
        reader->advanceLines(first);
    }
}

// Writes the lines first .. end - 1 as the reader delivers them; stops early
// when advanceLines returns -1 or a write fails. True when the stream took
// every line written.
bool writeLines(std::ostream& out, QNSLinebyline* reader, const QNModel7311ProfilerEnc& model,
                std::int64_t first, std::int64_t end) {
    std::int64_t line = reader->CurrentLine();
    while (line != -1 && line >= first && line < end) {
        const double enc3 = model.GetEnc3(reader->lineAccess);
        reader->Set(0, 0);
        const double enc2 = model.GetEnc2(reader->lineAccess);
        const double value = reader->lineAccess->lineValue();
        // Six digits, the stream's default, would round large counts and
        // stamps away.
        out << (line - first + 1) << ' ' << qnworld::generalText(enc3) << ' '
            << qnworld::generalText(enc2) << ' ' << qnworld::generalText(value) << '\n';
        if (!out) return false;
        line = reader->advanceLines(1);
    }
    return true;
}

}  // namespace

bool MakeEncFile(QNSLinebyline* reader, const std::string& suffix) {
    const char* name = reader->model->modelName();
    if (name == nullptr || std::strcmp(name, kEncoderModelName) != 0) return true;
    bool allWritten = true;
    for (std::int32_t i = reader->scanParts.first; i < reader->scanParts.end; ++i) {
        if (!WreiteEnc2File(reader, i, suffix)) allWritten = false;
    }
    return allWritten;
}

bool WreiteEnc2File(QNSLinebyline* reader, int partIndex, const std::string& suffix) {
    const QNScanParts& parts = reader->scanParts;
    if (partIndex < parts.first || partIndex >= parts.end || partIndex < 0 ||
        static_cast<std::size_t>(partIndex) >= parts.parts.size()) {
        return false;
    }
    const auto* model = dynamic_cast<const QNModel7311ProfilerEnc*>(reader->model);
    if (model == nullptr) return false;

    // Copied: moving the reader must not be able to change what we write.
    const QNScanPart part = parts.parts[static_cast<std::size_t>(partIndex)];
    qnsdll::FileName target(part.fileName);
    target.RemoveExt(".qns");
    target += suffix;
    target += ".enc";

    // Opening a FIFO or a device to probe it could wait forever or act on
    // the device: such a name is neither an encoder file nor replaced.
    if (qnworld::fileKind(target.c_str()) == qnworld::FileKind::eSpecial) return false;
    {
        ScopedFile probe(target, "r");
        if (probe.open()) return true;
    }

    const std::int64_t first = part.firstLine;
    const std::int64_t end = first + part.lineCount;
    positionAt(reader, part.firstLine);
    if (part.lineCount > 0 && reader->CurrentLine() != part.firstLine) return false;

    // The narrow form of a FileName is the native path on this platform.
    qnworld::StagedFile file(target.c_str());
    std::string ignored;
    if (!file.open(ignored)) return false;
    // The stream's numbers are the C locale's whatever the process's is.
    const bool written = writeLines(file.stream(), reader, *model, first, end);
    return written && file.finish(ignored) && mayReplace(target.c_str()) && file.commit(ignored);
}
