#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/AtomicFileWriteBack.h"
#include "common/DescriptorBuffer.h"

namespace qnworld {

// The one way this project writes a file: complete or not at all.
//
// The bytes go to a temporary created exclusively in the target's folder;
// finish() flushes and syncs it, commit() renames it over the target and
// syncs the folder. While write() appends, the written part is already on
// its way to the disk (see WriteBack), so that finish() waits less. Until commit() succeeds the
// target is untouched, and a StagedFile destroyed uncommitted (a failure, an exception) removes its
// temporary.
//
// Temporaries are named ".qnw-<host>-<pid>-<n>.tmp": short, so that any
// target name the file system takes has a legal temporary beside it, and
// marked with the writing host and process. The first open() in a folder
// removes leftovers of this host's processes that no longer run (see
// removeStaleTemporaries).
// While it exists, a temporary is listed for removeLiveTemporaries(), so
// that a program ending on a signal can take it away.
//
// Paths are native (UTF-8) paths. Error texts are one line, naming the
// target and the reason. One thread per object; distinct objects may be used
// from distinct threads and processes at once, also for one folder.
class StagedFile {
public:
    explicit StagedFile(std::string target);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    // Creates the temporary. False when it cannot be created.
    bool open(std::string& error);
    // Appends bytes, after open(). False (with the reason) on a write error.
    bool write(const void* bytes, std::size_t size, std::string& error);
    bool write(std::string_view bytes, std::string& error) {
        return write(bytes.data(), bytes.size(), error);
    }
    // Overwrites `size` bytes at `offset` of what was written so far (a
    // header whose fields are known only at the end). False (with the
    // reason) on a write error.
    bool writeAt(std::uint64_t offset, const void* bytes, std::size_t size, std::string& error);
    // Reads `size` bytes at `offset` of what was written so far. False
    // (with the reason) on a read error or when fewer bytes are there.
    bool readAt(std::uint64_t offset, void* bytes, std::size_t size, std::string& error);
    // Removes `size` bytes at `offset` of what was written so far: the bytes
    // after them move down, the file gets shorter, and later writes append at
    // the new end. Costs a copy of everything after the cut.
    bool cut(std::uint64_t offset, std::uint64_t size, std::string& error);
    // A stream onto the temporary, after open(); numbers in the classic
    // locale. Its errors are reported by finish().
    std::ostream& stream();
    // Flushes, syncs and closes the temporary. False on any error of the
    // writes so far.
    bool finish(std::string& error);
    // After finish(): replaces the target with the temporary. False (the
    // temporary then goes with the object, the target stays as it was) when
    // the target is a directory or another file that is not a regular file
    // (a FIFO, a socket, a device), or the rename fails.
    bool commit(std::string& error);

    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }

private:
    friend bool commitTogether(std::vector<StagedFile>& files, std::string& error);
    bool renameOver(std::string& error);
    // Runs `operation(code)` once the stream's buffered bytes are in the
    // file; when the file is not open, the buffer cannot be drained or the
    // operation fails (setting `code` to an errno value), `error` becomes
    // "<target>: <failure>: <reason>".
    template <class Operation>
    bool onDrainedFile(const char* failure, Operation operation, std::string& error);
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool pending_ = false;  // the temporary exists and is ours to remove
    int liveSlot_ = -1;     // its slot in the table of live temporaries (LiveTemporaries.h)
    std::unique_ptr<WriteBack> writeBack_;
    std::uint64_t unhinted_ = 0;  // bytes write() appended since the last hint
    std::unique_ptr<DescriptorBuffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
};

// Commits finished files as one set, in the given order: every target is
// replaced or none. The targets are checked before any rename; what stood
// under each name is kept under a hidden link until the last rename is done,
// and put back when a rename fails. Sets committed into one folder by
// several threads or processes at once follow each other, never interleave,
// so the folder ends with one set whole. A crash between two renames can
// still leave a mixed set (each file whole); the links it leaves are swept
// like temporaries.
bool commitTogether(std::vector<StagedFile>& files, std::string& error);

// Writes `bytes` to `path` through a StagedFile.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// `write` fills the stream of a StagedFile for `path`; the file is committed
// only when `write` returned true and every byte was written. `write` may set
// `error` itself and return false; when it returns false without one, the
// error names the stream's write error if there was one. An exception from
// it removes the temporary and passes on.
bool writeFileAtomically(const std::string& path,
                         const std::function<bool(std::ostream&, std::string&)>& write,
                         std::string& error);

// Folder of `path` exists and this process can create files in it; else
// false with `error` naming the folder and the reason.
bool checkOutputFolder(const std::string& path, std::string& error);

// checkOutputFolder, and the name itself is free or holds a regular file
// (else "<path>: cannot replace: it is a directory" or "...: it is not a
// regular file"): what commit() would refuse, found before any work.
bool checkOutputTarget(const std::string& path, std::string& error);

// Removes the temporaries in `folder` that are provably stale: their name
// carries this host and the id of a process that no longer exists on it,
// and no process holds the lock every writer keeps on its temporary. A
// temporary of another host is left alone whatever its id: on a shared file
// system that host's processes cannot be seen from here, nor, on some, its
// locks. Anything else is left alone too. Returns how many were removed.
std::size_t removeStaleTemporaries(const std::string& folder);

}  // namespace qnworld
