/*
 * Tells whether a cloud made earlier can stand, by comparing fingerprints of files then and now.
 * After a cloud is made, describeInputs gathers its inputs and options, the caller fills in the
 * output's fingerprint, and writeDoneRecord stores it all as JSON. Later redoReason reads that
 * record, describes the inputs afresh and names the first difference. fingerprintJson and
 * fingerprintFrom must agree on the keys, and the inputs keep the order scan, then sensor file,
 * which redoReason relies on.
 */
#include "georef/DoneRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "qnworld/plugin/FilesBesideScan.h"

namespace qnworld::georef {

namespace {

// One MiB, the most that is read from either end of a file.
constexpr std::uint64_t kHashedEnd = 1 << 20;
constexpr const char* kRecordKind = "qnworld batch done record";

// FNV-1a, 64 bits: enough to tell a changed file from the same one, and the same on every host.
class Fnv1a {
public:
    // The state carries over between calls, so the head and then the tail of a file feed one hash,
    // and their order matters.
    void add(const unsigned char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= 0x100000001b3ULL;
        }
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Adds `size` bytes from `offset` to the hash, or nothing at all when they cannot all be read. The
// whole range is held in memory, which the caller keeps to kHashedEnd.
bool hashRange(int fd, std::uint64_t offset, std::uint64_t size, Fnv1a& hash) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < buffer.size()) {
        // A read may return fewer bytes than asked, so the loop goes on from where it stopped. A
        // return of 0 means the file ended before the size fstat gave, and counts as a failure.
        const ssize_t got = ::pread(fd, buffer.data() + done, buffer.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    hash.add(buffer.data(), buffer.size());
    return true;
}

std::string hexText(std::uint64_t value) {
    // Sixteen digits and the closing zero; 255 becomes 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

nlohmann::json fingerprintJson(const FileFingerprint& f) {
    // A missing file has no size, time or hash to keep; fingerprintFrom stops at the same point
    // when it reads one back.
    if (!f.present) return {{"path", f.path}, {"present", false}};
    return {{"path", f.path},
            {"present", true},
            {"size", f.size},
            {"mtimeNs", f.mtimeNs},
            {"hash", hexText(f.hash)}};
}

// Throws on a missing key, a wrong type or a hash that is no number; readDoneRecord catches that
// and calls the record unreadable.
FileFingerprint fingerprintFrom(const nlohmann::json& j) {
    FileFingerprint f;
    f.path = j.at("path").get<std::string>();
    f.present = j.at("present").get<bool>();
    if (!f.present) return f;
    f.size = j.at("size").get<std::uint64_t>();
    f.mtimeNs = j.at("mtimeNs").get<std::int64_t>();
    f.hash = std::stoull(j.at("hash").get<std::string>(), nullptr, 16);
    return f;
}

// `exists` tells a record that cannot be opened from one that cannot be used. After a false result
// `record` may be partly filled and must not be used.
bool readDoneRecord(const std::string& path, DoneRecord& record, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists) return false;
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        if (j.at("record") != kRecordKind) return false;
        record.options = j.at("options").get<std::string>();
        for (const nlohmann::json& input : j.at("inputs"))
            record.inputs.push_back(fingerprintFrom(input));
        record.output = fingerprintFrom(j.at("output"));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

// The path counts too, so the same bytes under another path are a different file here.
bool FileFingerprint::operator==(const FileFingerprint& other) const {
    return path == other.path && present == other.present && size == other.size &&
           mtimeNs == other.mtimeNs && hash == other.hash;
}

FileFingerprint fingerprintFile(const std::string& path, bool withTime) {
    FileFingerprint f;
    f.path = path;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; here it opens at once and
    // the S_ISREG test turns it down.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return f;
    struct stat status {};
    Fnv1a hash;
    // Asked of the open descriptor, so size and bytes belong to the same file even if the path is
    // replaced meanwhile.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        f.size = static_cast<std::uint64_t>(status.st_size);
        if (withTime)
            f.mtimeNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                        status.st_mtim.tv_nsec;
        // A 3 MiB file is hashed over its first and last MiB. One of up to 1 MiB is hashed whole
        // twice, which also keeps f.size - tail from going below zero.
        const std::uint64_t head = std::min(f.size, kHashedEnd);
        const std::uint64_t tail = std::min(f.size, kHashedEnd);
        f.present = hashRange(fd, 0, head, hash) && hashRange(fd, f.size - tail, tail, hash);
        f.hash = hash.value();
    }
    ::close(fd);
    // Drops a size or partial hash left by a failed read, so that such a file compares equal to a
    // missing one.
    if (!f.present) f = FileFingerprint{path};
    return f;
}

std::string doneRecordPath(const std::string& output) { return output + ".done"; }

DoneRecord describeInputs(const BatchItem& item, const BatchOptions& options) {
    DoneRecord record;
    record.inputs.push_back(fingerprintFile(item.scan, true));
    // A sensor file that is not there is recorded as absent, so one that turns up later makes the
    // cloud again.
    record.inputs.push_back(fingerprintFile(
        item.sensors.empty() ? qnworld::sensorFileName(item.scan) : item.sensors, true));
    record.options = options.text();
    record.output.path = item.output;
    return record;
}

bool writeDoneRecord(const DoneRecord& record, const std::string& path, std::string& error) {
    nlohmann::json inputs = nlohmann::json::array();
    for (const FileFingerprint& input : record.inputs) inputs.push_back(fingerprintJson(input));
    const nlohmann::json j = {{"record", kRecordKind},
                              {"options", record.options},
                              {"inputs", inputs},
                              {"output", fingerprintJson(record.output)}};
    // The JSON library keeps object keys sorted, so equal records give equal bytes.
    return writeFileAtomically(path, j.dump(1) + "\n", error);
}

std::string redoReason(const BatchItem& item, const BatchOptions& options) {
    DoneRecord recorded;
    bool exists = false;
    if (!readDoneRecord(doneRecordPath(item.output), recorded, exists))
        return exists ? "unreadable done record" : "no done record";
    const DoneRecord now = describeInputs(item, options);
    if (recorded.options != now.options) return "options changed";
    // Taken without the time, as the header asks of an output. Two absent files compare equal,
    // hence the extra test that the recorded cloud was there.
    if (recorded.output != fingerprintFile(item.output, false) || !recorded.output.present)
        return "output changed";
    // The size test comes first because the record is read from disk and may list fewer inputs;
    // past it both lists have two entries, so index 1 below is valid.
    if (recorded.inputs.size() != now.inputs.size() || recorded.inputs[0] != now.inputs[0])
        return "scan changed";
    if (recorded.inputs[1] != now.inputs[1]) return "sensor file changed";
    return {};
}

}  // namespace qnworld::georef
