#include "common/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <locale>
#include <mutex>
#include <set>
#include <streambuf>
#include <string_view>
#include <utility>
#include <vector>

#include "common/LiveTemporaries.h"

namespace qnworld {

namespace {

constexpr const char* kTemporaryPrefix = ".qnw-";
constexpr const char* kTemporarySuffix = ".tmp";
constexpr std::size_t kStreamBufferBytes = 1 << 16;

std::string reason(int code) { return std::strerror(code); }

// The folder part of `path` including its last '/', or empty.
std::string folderPrefix(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "a/b/x" gives "a/b" and "x" gives "."; for "/x" the lone slash is kept, since cutting it would
// leave an empty path.
std::string folderOf(const std::string& path) {
    const std::string prefix = folderPrefix(path);
    if (prefix.empty()) return ".";
    return prefix.size() == 1 ? prefix : prefix.substr(0, prefix.size() - 1);
}

// This host's name as temporaries carry it: a shared file system shows one
// folder to processes of several hosts, whose process ids say nothing about
// each other. Cut to a host name's longest legal length; a character that
// cannot stand in a file name (or would end the field) becomes '_'.
const std::string& hostTag() {
    static const std::string tag = [] {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::string("_");
        std::string text(name, ::strnlen(name, 64));
        for (char& c : text) {
            if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
        }
        return text;
    }();
    return tag;
}

// Digits of `name` from `first` up to `last`, as a number; -1 when there is
// none, something else is there or it is too large for a process id.
long decimalField(const char* name, std::size_t first, std::size_t last) {
    if (first >= last || last - first > 9) return -1;
    long value = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

// The process id in a temporary's name ".qnw-<host>-<pid>-<n>.tmp", or 0
// when the name is not one of ours or another host wrote it. The host may
// hold '-': the two numbers are read from the end.
pid_t temporaryOwner(const char* name) {
    const std::size_t prefix = std::strlen(kTemporaryPrefix);
    const std::size_t suffix = std::strlen(kTemporarySuffix);
    const std::size_t length = std::strlen(name);
    if (length <= prefix + suffix || std::strncmp(name, kTemporaryPrefix, prefix) != 0 ||
        std::strcmp(name + length - suffix, kTemporarySuffix) != 0) {
        return 0;
    }
    const std::string_view body(name + prefix, length - prefix - suffix);
    const std::size_t counterDash = body.rfind('-');
    if (counterDash == std::string_view::npos || counterDash == 0) return 0;
    const std::size_t pidDash = body.rfind('-', counterDash - 1);
    if (pidDash == std::string_view::npos) return 0;
    if (decimalField(body.data(), counterDash + 1, body.size()) < 0) return 0;
    const long pid = decimalField(body.data(), pidDash + 1, counterDash);
    if (pid <= 0 || body.substr(0, pidDash) != hostTag()) return 0;
    return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only asks whether the process is there; EPERM means it is, but
// under another user.
bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes `name` in the open folder `dir` when it is a stale temporary.
bool removeIfStale(int dir, const char* name) {
    const pid_t owner = temporaryOwner(name);
    // An owner of 0 must stop here, as kill() would take it for the caller's own process group.
    // Our own id is skipped because other threads may be using their temporaries in this folder.
    if (owner <= 0 || owner == ::getpid() || processExists(owner)) return false;
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO with such a name from
    // hanging the open.
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    // The lock tells a live writer in another process namespace apart; the
    // inode check that the name still is the file that was locked.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev) {
        removed = ::unlinkat(dir, name, 0) == 0;
    }
    ::close(fd);
    return removed;
}

// Each folder is swept once per process: its first temporary pays for it.
void sweepOnce(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        // The mutex covers the lookup but not the scan, so a slow folder does not hold up threads
        // working in others. The folder is marked before its sweep, so a failed scan is not
        // repeated.
        std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(folder).second) return;
    }
    removeStaleTemporaries(folder);
}

// A fresh name for a temporary of ours beside `target`.
std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return folderPrefix(target) + kTemporaryPrefix + hostTag() + "-" + std::to_string(::getpid()) +
           "-" + std::to_string(counter++) + kTemporarySuffix;
}

// Why `target` cannot be replaced, or empty when it can (absent, a regular
// file or a link).
std::string replaceProblem(const std::string& target) {
    // lstat() looks at a link itself, because rename() replaces the link and not what it points
    // to. Any failure counts as absent; a real obstacle then shows up in the rename.
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) != 0) return {};
    if (S_ISDIR(existing.st_mode)) return "it is a directory";
    // rename() would replace a FIFO, socket or device without complaint, so this test has to come
    // before it.
    if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        return "it is not a regular file";
    }
    return {};
}

// An exclusive lock on a folder for the life of the object; none when the
// folder cannot be opened (the renames then go unserialised).
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) {
            // A signal can interrupt the wait, so it is taken up again; after any other failure
            // the caller goes on without the lock.
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_;
};

// A rename changes the folder, so syncing the file alone does not make its new name survive a
// power cut.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename has happened; a file system that cannot sync a folder
    // leaves nothing for the caller to do about it.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// An early check, not a reservation: the target can change afterwards, so commit() and
// commitTogether() test it again.
bool checkOutputTarget(const std::string& path, std::string& error) {
    if (!checkOutputFolder(path, error)) return false;
    const std::string problem = replaceProblem(path);
    if (problem.empty()) return true;
    error = path + ": cannot replace: " + problem;
    return false;
}

std::size_t removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (removeIfStale(::dirfd(dir), entry->d_name)) ++removed;
    }
    ::closedir(dir);
    return removed;
}

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)),
      pending_(std::exchange(other.pending_, false)),
      liveSlot_(std::exchange(other.liveSlot_, -1)),
      writeBack_(std::move(other.writeBack_)),
      unhinted_(other.unhinted_),
      buffer_(std::move(other.buffer_)),
      stream_(std::move(other.stream_)) {}

StagedFile::~StagedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (pending_) ::unlink(temporary_.c_str());
    unlistLiveTemporary(liveSlot_);
}

bool StagedFile::open(std::string& error) {
    sweepOnce(folderOf(target_));
    int code = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = temporaryName(target_);
        // Listed before it exists, so that no signal finds it unlisted; the
        // name carries our pid, so what else may stand under it is stale.
        liveSlot_ = listLiveTemporary(candidate);
        // Read and write: cut() moves bytes already written.
        fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            // Held until the file is closed: a sweep in another process
            // never takes a temporary that is being written.
            ::flock(fd_, LOCK_EX | LOCK_NB);
            temporary_ = std::move(candidate);
            pending_ = true;
            writeBack_ = std::make_unique<WriteBack>(fd_);
            return true;
        }
        code = errno;
        unlistLiveTemporary(std::exchange(liveSlot_, -1));
        if (code != EEXIST) break;
    }
    error = target_ + ": cannot create a temporary file beside it: " + reason(code);
    return false;
}

// Keeps the bytes in call order when stream() and the direct calls are mixed: text buffered
// earlier is in the file before `operation` appends, reads or moves anything.
template <class Operation>
bool StagedFile::onDrainedFile(const char* failure, Operation operation, std::string& error) {
    int code = EBADF;
    if (fd_ >= 0 && (!buffer_ || buffer_->drain())) {
        code = 0;
        if (operation(code)) return true;
    }
    // After a failed drain the buffer's error replaces the initial EBADF; after a good one it is
    // 0, and the code set by `operation` stands.
    if (buffer_ && buffer_->error() != 0) code = buffer_->error();
    error = target_ + ": " + failure + ": " + reason(code);
    return false;
}

bool StagedFile::write(const void* bytes, std::size_t size, std::string& error) {
    return onDrainedFile(
        "cannot write",
        [&](int& code) {
            if (!writeAll(fd_, static_cast<const char*>(bytes), size, code)) return false;
            // Counting first means about one lseek() per 8 MiB appended instead of one per call.
            unhinted_ += size;
            if (unhinted_ >= WriteBack::kChunkBytes && writeBack_->active()) {
                // The stream's bytes went in too: the file's end says how far.
                const off_t end = ::lseek(fd_, 0, SEEK_CUR);
                if (end >= 0) writeBack_->reached(static_cast<std::uint64_t>(end));
                unhinted_ = 0;
            }
            return true;
        },
        error);
}

bool StagedFile::writeAt(std::uint64_t offset, const void* bytes, std::size_t size,
                         std::string& error) {
    return onDrainedFile(
        "cannot write",
        [&](int& code) {
            return writeAllAt(fd_, static_cast<const char*>(bytes), size, offset, code);
        },
        error);
}

bool StagedFile::readAt(std::uint64_t offset, void* bytes, std::size_t size, std::string& error) {
    return onDrainedFile(
        "cannot read back",
        [&](int& code) {
            char* p = static_cast<char*>(bytes);
            while (size > 0) {
                const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    // The file ending before `size` bytes were read sets no errno, so EIO is
                    // reported.
                    code = n < 0 ? errno : EIO;
                    return false;
                }
                p += n;
                offset += static_cast<std::uint64_t>(n);
                size -= static_cast<std::size_t>(n);
            }
            return true;
        },
        error);
}

bool StagedFile::cut(std::uint64_t offset, std::uint64_t size, std::string& error) {
    return onDrainedFile(
        "cannot write",
        [&](int& code) {
            const off_t end = ::lseek(fd_, 0, SEEK_END);
            if (end < 0) {
                code = errno;
                return false;
            }
            // The tail moves down front to back in blocks of 1 MiB. Each block is read before
            // anything is written over it, so overlapping ranges lose nothing. Cutting 4 bytes at
            // offset 10 of a 30-byte file copies bytes 14 to 29 to offset 10 and leaves 26.
            std::vector<char> block(kStreamBufferBytes * 16);
            std::uint64_t from = offset + size;
            while (from < static_cast<std::uint64_t>(end)) {
                const ssize_t n =
                    ::pread(fd_, block.data(), block.size(), static_cast<off_t>(from));
                if (n < 0) {
                    if (errno == EINTR) continue;
                    code = errno;
                    return false;
                }
                if (n == 0) break;
                if (!writeAllAt(fd_, block.data(), static_cast<std::size_t>(n), from - size, code))
                    return false;
                from += static_cast<std::uint64_t>(n);
            }
            // When the cut reaches past the end, the loop above had nothing to copy, so the file
            // is refused unchanged.
            if (static_cast<std::uint64_t>(end) < offset + size) {
                code = EINVAL;
                return false;
            }
            const off_t length = static_cast<off_t>(static_cast<std::uint64_t>(end) - size);
            // The seek is needed because the position stood at the old end; the next write() would
            // otherwise leave a gap of zeros.
            if (::ftruncate(fd_, length) != 0 || ::lseek(fd_, length, SEEK_SET) < 0) {
                code = errno;
                return false;
            }
            writeBack_->reached(static_cast<std::uint64_t>(length));
            return true;
        },
        error);
}

// Call open() first: the buffer takes the value of fd_ on the first call here and keeps it.
std::ostream& StagedFile::stream() {
    if (!stream_) {
        buffer_ = std::make_unique<DescriptorBuffer>(fd_, kStreamBufferBytes);
        stream_ = std::make_unique<std::ostream>(buffer_.get());
        stream_->imbue(std::locale::classic());
    }
    return *stream_;
}

bool StagedFile::finish(std::string& error) {
    int code = fd_ < 0 ? EBADF : 0;
    if (code == 0 && stream_) {
        stream_->flush();
        if (buffer_->error() != 0) {
            code = buffer_->error();
        } else if (!*stream_) {
            // A stream can be in a failed state without a failed write, for instance when the
            // filler set it; there is no errno to report then.
            code = EIO;
        }
    }
    // EINVAL means that this kind of file cannot be synced, not that data was lost.
    if (code == 0 && ::fsync(fd_) != 0 && errno != EINVAL) code = errno;
    if (fd_ >= 0 && ::close(fd_) != 0 && code == 0) code = errno;
    // Cleared even after an error, so the destructor cannot close a number that has since gone to
    // another file. pending_ stays set, which leaves the temporary to commit() or the destructor.
    fd_ = -1;
    if (code != 0) {
        error = target_ + ": cannot write: " + reason(code);
        return false;
    }
    return true;
}

bool StagedFile::renameOver(std::string& error) {
    if (!pending_ || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = target_ + ": cannot replace: " + reason(pending_ ? errno : ENOENT);
        return false;
    }
    pending_ = false;
    unlistLiveTemporary(std::exchange(liveSlot_, -1));
    return true;
}

bool StagedFile::commit(std::string& error) {
    const std::string problem = replaceProblem(target_);
    if (!problem.empty()) {
        error = target_ + ": cannot replace: " + problem;
        return false;
    }
    if (!renameOver(error)) return false;
    syncFolder(folderOf(target_));
    return true;
}

bool commitTogether(std::vector<StagedFile>& files, std::string& error) {
    for (const StagedFile& file : files) {
        const std::string problem = replaceProblem(file.target());
        if (!problem.empty()) {
            error = file.target() + ": cannot replace: " + problem;
            return false;
        }
    }
    std::set<std::string> folders;
    for (const StagedFile& file : files) folders.insert(folderOf(file.target()));
    // In name order, so that two sets over the same folders cannot deadlock.
    std::vector<std::unique_ptr<FolderLock>> locks;
    locks.reserve(folders.size());
    for (const std::string& folder : folders) locks.push_back(std::make_unique<FolderLock>(folder));
    // Once the folders are ours: the set is renamed whole before a signal
    // may end the process.
    const RenameSection renaming;

    // What stood under each name, linked under a temporary's name.
    std::vector<std::string> kept(files.size());
    const auto dropKept = [&] {
        for (const std::string& link : kept) {
            if (!link.empty()) ::unlink(link.c_str());
        }
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat existing {};
        if (::lstat(files[i].target().c_str(), &existing) != 0) continue;
        std::string link = temporaryName(files[i].target());
        if (::link(files[i].target().c_str(), link.c_str()) != 0) {
            const int code = errno;
            // A file system without hard links: this file cannot be put
            // back, the set is still written.
            if (code == EPERM || code == EOPNOTSUPP) continue;
            dropKept();
            error = files[i].target() + ": cannot keep the file it replaces: " + reason(code);
            return false;
        }
        kept[i] = std::move(link);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].renameOver(error)) continue;
        for (std::size_t j = i; j-- > 0;) {
            const std::string& target = files[j].target();
            if (kept[j].empty()) {
                ::unlink(target.c_str());
            } else if (::rename(kept[j].c_str(), target.c_str()) == 0) {
                kept[j].clear();
            }
        }
        dropKept();
        return false;
    }
    dropKept();
    for (const std::string& folder : folders) syncFolder(folder);
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    StagedFile file(path);
    return file.open(error) && file.write(bytes, error) && file.finish(error) && file.commit(error);
}

bool writeFileAtomically(const std::string& path,
                         const std::function<bool(std::ostream&, std::string&)>& write,
                         std::string& error) {
    StagedFile file(path);
    if (!file.open(error)) return false;
    // Kept apart from `error`, so that an empty text shows the filler gave no reason.
    std::string writeError;
    if (!write(file.stream(), writeError)) {
        if (!writeError.empty()) {
            error = writeError;
            return false;
        }
        // A filler that says nothing failed on its stream: finish() names
        // the error the stream met (a full disk, say).
        if (file.finish(error)) error = path + ": cannot write";
        return false;
    }
    return file.finish(error) && file.commit(error);
}

bool checkOutputFolder(const std::string& path, std::string& error) {
    const std::string folder = folderOf(path);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        // Only a folder that is not there does not exist: a name too long, a
        // loop of links or a folder that may not be searched says so.
        const int cause = errno;
        error = cause == ENOENT || cause == ENOTDIR
                    ? "output folder " + folder + " does not exist"
                    : "cannot reach output folder " + folder + ": " + reason(cause);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = "output folder " + folder + " does not exist";
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write to output folder " + folder + ": " + reason(errno);
        return false;
    }
    return true;
}

}  // namespace qnworld
