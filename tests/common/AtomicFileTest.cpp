// The one file writer: the target changes only at commit, nothing of a
// failed write stays behind, temporaries are short and in the target's
// folder, and only provably stale temporaries of other runs on this host
// are swept.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/AtomicFile.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using qnworld::StagedFile;

// Bare names, without the folder. Compared with a literal set, they show both that the expected
// entries exist and that nothing else, hidden dot files included, was left behind.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The id of a process that has ended (and been reaped).
pid_t deadProcessId() {
    // The child leaves by _exit, which runs no exit handlers and flushes no stdio buffers copied
    // from the parent, so test output is not printed twice.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    // Until it is waited for, an ended child stays a zombie whose id still counts as existing;
    // only the wait makes the id a dead one.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// This host's name, as the writer marks its temporaries with it (host names
// of test machines hold no character it would replace).
std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) throw std::runtime_error("no host name");
    return name;
}

// gtest builds a new fixture for each test, so a test can compare the whole listing of dir_ with
// what it made itself.
class AtomicFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    testsupport::TempDir dir_;
};

TEST_F(AtomicFileTest, TargetChangesOnlyAtCommit) {
    testsupport::writeFile(path("out.txt"), "old");
    StagedFile file(path("out.txt"));
    std::string error;
    ASSERT_TRUE(file.open(error)) << error;
    // Streamed text and a block passed to write go into the same file and must keep their order:
    // "new 1.5" first, then the 100000 x.
    file.stream() << "new " << 1.5;
    ASSERT_TRUE(file.write(std::string(100000, 'x'), error)) << error;
    ASSERT_TRUE(file.finish(error)) << error;
    // Even finish, which ends the writing, must leave the target alone.
    EXPECT_EQ(testsupport::readFile(path("out.txt")), "old");
    const fs::path temporary = file.temporary();
    // A rename replaces a file in one step only within one file system, hence the same folder.
    EXPECT_EQ(temporary.parent_path(), dir_.path());
    EXPECT_TRUE(fs::exists(temporary));
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(testsupport::readFile(path("out.txt")), "new 1.5" + std::string(100000, 'x'));
    EXPECT_EQ(namesIn(dir_.path()), std::set<std::string>{"out.txt"});
}

TEST_F(AtomicFileTest, AFailedWriteLeavesThePreviousFileAndNoTemporary) {
    // Each attempt gets the target's path and has to clean up by the time it returns. An ASSERT
    // inside a lambda leaves only that lambda, so the checks in the loop below still run.
    const struct {
        const char* what;
        std::function<void(const std::string&)> attempt;
    } cases[] = {
        {"dropped after open",
         [](const std::string& target) {
             StagedFile file(target);
             std::string error;
             ASSERT_TRUE(file.open(error));
             // Neither finish nor commit follows: the destructor alone has to remove the
             // temporary.
             file.stream() << "half";
         }},
        {"dropped after finish",
         [](const std::string& target) {
             StagedFile file(target);
             std::string error;
             ASSERT_TRUE(file.open(error));
             ASSERT_TRUE(file.write("whole", error));
             ASSERT_TRUE(file.finish(error));
         }},
        {"filler says no",
         [](const std::string& target) {
             std::string error;
             EXPECT_FALSE(qnworld::writeFileAtomically(
                 target,
                 [](std::ostream& out, std::string& why) {
                     out << "half";
                     // The filler's reason reaches the caller's error text unchanged, with no path
                     // put before it.
                     why = "no point with a range";
                     return false;
                 },
                 error));
             EXPECT_EQ(error, "no point with a range");
         }},
        {"filler throws",
         [](const std::string& target) {
             std::string error;
             // The exception passes through to the caller instead of becoming an error text, and
             // the temporary has to go while the stack unwinds.
             EXPECT_THROW(qnworld::writeFileAtomically(
                              target,
                              [](std::ostream& out, std::string&) -> bool {
                                  out << "half";
                                  throw std::runtime_error("out of memory");
                              },
                              error),
                          std::runtime_error);
         }},
    };
    for (const auto& c : cases) {
        testsupport::writeFile(path("out.txt"), "old");
        c.attempt(path("out.txt"));
        EXPECT_EQ(testsupport::readFile(path("out.txt")), "old") << c.what;
        EXPECT_EQ(namesIn(dir_.path()), std::set<std::string>{"out.txt"}) << c.what;
    }
}

// Header fields known only at the end: bytes already written are read back,
// overwritten and cut out, also across the writer's internal blocks, and
// what follows lands at the new end.
TEST_F(AtomicFileTest, WrittenBytesCanBeReadPatchedAndCut) {
    // The odd 17 bytes keep the end off any block border. The pattern repeats every 23 bytes,
    // which divides no power of two, so data displaced by such a block would not match.
    std::string content(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
    StagedFile file(path("out.bin"));
    std::string error;
    ASSERT_TRUE(file.open(error) && file.write(content, error)) << error;
    file.stream() << "streamed";
    content += "streamed";
    char back[4];
    ASSERT_TRUE(file.readAt(content.size() - 4, back, 4, error)) << error;
    EXPECT_EQ(std::string(back, 4), "amed") << "stream output not drained before reading";
    // Four bytes from two before the end would pass it by two: the read fails rather than coming
    // back short.
    EXPECT_FALSE(file.readAt(content.size() - 2, back, 4, error)) << "read past the end";
    EXPECT_NE(error.find("out.bin"), std::string::npos) << error;

    // Takes 1000 bytes out from offset 5 and moves the rest down, as the erase on the expected
    // content does.
    ASSERT_TRUE(file.cut(5, 1000, error)) << error;
    content.erase(5, 1000);
    ASSERT_TRUE(file.writeAt(0, "HEAD", 4, error)) << error;
    content.replace(0, 4, "HEAD");
    // Has to land at the end left by the cut, not behind the patch at offset 4.
    ASSERT_TRUE(file.write(std::string_view("tail"), error)) << error;
    content += "tail";
    // Three bytes from two before the end is one too many. The final comparison also shows that
    // the refused cut changed nothing.
    EXPECT_FALSE(file.cut(content.size() - 2, 3, error)) << "cut beyond the end";
    ASSERT_TRUE(file.finish(error) && file.commit(error)) << error;
    EXPECT_TRUE(testsupport::readFile(path("out.bin")) == content);
}

// A file far larger than the write-back's lag, cut and patched in the part
// already sent to the disk and grown again: the early write-back changes
// nothing of what ends up in it.
TEST_F(AtomicFileTest, EarlyWriteBackKeepsEveryByte) {
    const std::size_t piece = (1 << 20) + 3;  // never on a chunk's border
    // About one and a half lags of data. The division rounds down first: a lag of 64 MiB, say,
    // would give 63 * 3 / 2 = 94 pieces.
    const std::size_t pieces = qnworld::WriteBack::kLagBytes / piece * 3 / 2;
    std::string content;
    content.reserve(pieces * piece);
    StagedFile file(path("big.bin"));
    std::string error;
    ASSERT_TRUE(file.open(error)) << error;
    std::string bytes(piece, '\0');
    for (std::size_t p = 0; p < pieces; ++p) {
        // Each piece starts the 251-byte pattern 131 steps further on, so neighbouring pieces that
        // changed places would show.
        for (std::size_t i = 0; i < piece; ++i) bytes[i] = static_cast<char>((p * 131 + i) % 251);
        ASSERT_TRUE(file.write(bytes, error)) << error;
        content += bytes;
    }
    // The cut starts five bytes into the second chunk and is four whole chunks long, so the moved
    // bytes keep their place relative to the chunk borders.
    const std::uint64_t cutAt = qnworld::WriteBack::kChunkBytes + 5;
    ASSERT_TRUE(file.cut(cutAt, 4 * qnworld::WriteBack::kChunkBytes, error)) << error;
    content.erase(cutAt, 4 * qnworld::WriteBack::kChunkBytes);
    ASSERT_TRUE(file.writeAt(7, "patched", 7, error)) << error;
    content.replace(7, 7, "patched");
    // `bytes` still holds the last piece; twenty more of it make the file grow again behind the
    // cut.
    for (int p = 0; p < 20; ++p) {
        ASSERT_TRUE(file.write(bytes, error)) << error;
        content += bytes;
    }
    ASSERT_TRUE(file.finish(error) && file.commit(error)) << error;
    EXPECT_TRUE(testsupport::readFile(path("big.bin")) == content);
}

// The hint on a descriptor that cannot take it turns itself off quietly.
TEST_F(AtomicFileTest, WriteBackGivesUpSilentlyWhereItCannotWork) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    qnworld::WriteBack writeBack(pipe[1]);
    // One byte short of a full chunk, so no hint is due and the pipe has had no chance to refuse
    // one.
    writeBack.reached(qnworld::WriteBack::kChunkBytes - 1);
    EXPECT_TRUE(writeBack.active()) << "nothing to hint yet";
    // Now whole chunks are complete. A pipe has no file offsets, so a hint about a range of them
    // fails and switches the object off.
    writeBack.reached(3 * qnworld::WriteBack::kChunkBytes);
    EXPECT_FALSE(writeBack.active());
    // A call after that must simply do nothing.
    writeBack.reached(9 * qnworld::WriteBack::kChunkBytes);
    ::close(pipe[0]);
    ::close(pipe[1]);
}

TEST_F(AtomicFileTest, ErrorsNameTheTargetAndTheReason) {
    std::string error;
    // The temporary goes beside the target, so a missing parent folder already fails there, before
    // any rename.
    EXPECT_FALSE(qnworld::writeFileAtomically(path("no/such/out.txt"), "x", error));
    EXPECT_EQ(error, path("no/such/out.txt") +
                         ": cannot create a temporary file beside it: No such file or directory");
    fs::create_directory(path("taken"));
    EXPECT_FALSE(qnworld::writeFileAtomically(path("taken"), "x", error));
    EXPECT_EQ(error, path("taken") + ": cannot replace: it is a directory");
    // The refused write to the folder has removed its temporary as well.
    EXPECT_EQ(namesIn(dir_.path()), std::set<std::string>{"taken"});
}

// An output folder is said not to exist only when it is not there; any other
// cause of a failed look-up is named.
TEST_F(AtomicFileTest, AnOutputFolderThatCannotBeReachedIsNamedWithTheCause) {
    testsupport::writeFile(path("plain"), "x");
    fs::create_symlink("loop2", path("loop1"));
    fs::create_symlink("loop1", path("loop2"));
    const std::string tooLong = path(std::string(300, 'n'));
    const struct {
        std::string output, error;
    } cases[] = {
        {path("none/out.ply"), "output folder " + path("none") + " does not exist"},
        {path("plain/out.ply"), "output folder " + path("plain") + " does not exist"},
        {tooLong + "/out.ply", "cannot reach output folder " + tooLong + ": File name too long"},
        {path("loop1/out.ply"),
         "cannot reach output folder " + path("loop1") + ": Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(qnworld::checkOutputFolder(c.output, error)) << c.output;
        EXPECT_EQ(error, c.error);
    }
}

// A name at the file system's limit still has a temporary beside it.
TEST_F(AtomicFileTest, LongestLegalNameCanBeWritten) {
    // 255 bytes is the usual limit for one name on Linux, so a temporary named after the target
    // plus a suffix could not be created.
    const std::string name(255, 'n');
    std::string error;
    ASSERT_TRUE(qnworld::writeFileAtomically(path(name), "x", error)) << error;
    EXPECT_EQ(testsupport::readFile(path(name)), "x");
    StagedFile file(path(name));
    ASSERT_TRUE(file.open(error)) << error;
    EXPECT_LE(fs::path(file.temporary()).filename().string().size(), 40u);
}

TEST_F(AtomicFileTest, ASetIsRefusedWholeWhenATargetIsAFolder) {
    testsupport::writeFile(path("a.txt"), "old a");
    fs::create_directory(path("b.txt"));
    {
        // The block ends the staged files' lives before the folder is listed, so temporaries that
        // a refused commit leaves to the destructors are gone by then.
        std::vector<StagedFile> files;
        std::string error;
        for (const char* name : {"a.txt", "b.txt"}) {
            // Nothing is reserved, so the growing vector relocates files that are already open: a
            // move must hand the temporary over, not remove it.
            files.emplace_back(path(name));
            ASSERT_TRUE(files.back().open(error) && files.back().write("new", error) &&
                        files.back().finish(error))
                << error;
        }
        // a.txt could be replaced and comes first in the set, yet it must stay old because of
        // b.txt.
        EXPECT_FALSE(qnworld::commitTogether(files, error));
        EXPECT_EQ(error, path("b.txt") + ": cannot replace: it is a directory");
    }
    EXPECT_EQ(testsupport::readFile(path("a.txt")), "old a");
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"a.txt", "b.txt"}));
}

// A rename that fails after others have been done puts the set back: the
// file replaced before it is restored, the file new before it removed.
TEST_F(AtomicFileTest, ASetWhoseLastRenameFailsIsPutBack) {
    testsupport::writeFile(path("a.txt"), "old a");
    // Too long for the file system; its temporary, named apart, is not.
    const std::string tooLong = path(std::string(256, 'z'));
    std::string error;
    {
        std::vector<StagedFile> files;
        for (const std::string& target : {path("a.txt"), path("b.txt"), tooLong}) {
            files.emplace_back(target);
            ASSERT_TRUE(files.back().open(error) && files.back().write("new", error) &&
                        files.back().finish(error))
                << error;
        }
        EXPECT_FALSE(qnworld::commitTogether(files, error));
    }
    // The error names the rename that failed and says nothing of the putting back.
    EXPECT_EQ(error, tooLong + ": cannot replace: File name too long");
    EXPECT_EQ(testsupport::readFile(path("a.txt")), "old a");
    // Neither b.txt nor a saved copy of the old a.txt may remain.
    EXPECT_EQ(namesIn(dir_.path()), std::set<std::string>{"a.txt"});
}

TEST_F(AtomicFileTest, OnlyProvablyStaleTemporariesOfThisHostAreSwept) {
    const std::string host = hostName();
    const std::string dead = std::to_string(deadProcessId());
    const std::string self = std::to_string(::getpid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".qnw-" + host + "-" + dead + "-0.tmp", true},
        {".qnw-" + host + "-" + dead + "-12.tmp", true},
        {".qnw-" + host + "-" + self + "-0.tmp", false},  // this process: alive
        {".qnw-" + host + "-1-0.tmp", false},             // init: alive
        // Another host's: its process ids say nothing here, dead or not.
        {".qnw-other-node-" + dead + "-0.tmp", false},
        {".qnw-" + host + "x-" + dead + "-0.tmp", false},
        {".qnw-x" + host + "-" + dead + "-0.tmp", false},
        // Without a host: a writer that named no host may run anywhere.
        {".qnw-" + dead + "-0.tmp", false},
        {".qnw-" + host + "-" + dead + "-x.tmp", false},  // not our pattern
        {".qnw-" + host + "-" + dead + ".tmp", false},
        {".qnw-" + host + "--0.tmp", false},
        {".qnw-" + host + "-0-0.tmp", false},
        {".qnw-" + host + "-" + dead + "-0.tmp.bak", false},
        {"scan.qns.tmp", false},
        {"out.txt", false},
    };
    for (const auto& c : cases) testsupport::writeFile(path(c.name), "left over");
    // A dead owner's name, but a live process holds the writer's lock on it
    // (a writer in another process namespace): kept.
    const std::string locked = ".qnw-" + host + "-" + dead + "-99.tmp";
    testsupport::writeFile(path(locked), "being written");
    const int fd = ::open(path(locked).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // A folder with our pattern is no temporary of ours.
    const std::string folder = ".qnw-" + host + "-" + dead + "-7.tmp";
    fs::create_directory(path(folder));

    EXPECT_EQ(qnworld::removeStaleTemporaries(dir_.path().string()), 2u);
    ::close(fd);
    const std::set<std::string> left = namesIn(dir_.path());
    for (const auto& c : cases) EXPECT_EQ(left.count(c.name), c.removed ? 0u : 1u) << c.name;
    EXPECT_EQ(left.count(locked), 1u);
    EXPECT_EQ(left.count(folder), 1u);
}

TEST_F(AtomicFileTest, TemporariesCarryTheHostAndTheProcess) {
    StagedFile file(path("out.txt"));
    std::string error;
    ASSERT_TRUE(file.open(error)) << error;
    const std::string name = fs::path(file.temporary()).filename().string();
    const std::string mark = ".qnw-" + hostName() + "-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(name.rfind(mark, 0), 0u) << name;
}

TEST_F(AtomicFileTest, FirstWriteInAFolderSweepsIt) {
    const std::string stale =
        ".qnw-" + hostName() + "-" + std::to_string(deadProcessId()) + "-3.tmp";
    const std::string foreign = ".qnw-other-node-" + std::to_string(deadProcessId()) + "-3.tmp";
    testsupport::writeFile(path(stale), "crashed run");
    testsupport::writeFile(path(foreign), "another host's writer");
    std::string error;
    ASSERT_TRUE(qnworld::writeFileAtomically(path("out.txt"), "x", error)) << error;
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"out.txt", foreign}));
}

// Writers racing for one target: it always holds one writer's whole text.
TEST_F(AtomicFileTest, RacingWritersNeverMixTheirBytes) {
    const std::string target = path("out.txt");
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        // `w` is copied because the loop changes it while the thread runs; `target` may be a
        // reference, as the threads are joined before it goes.
        writers.emplace_back([&, w] {
            // One letter and the same length for each writer: a mixture shows in the letters, a
            // torn file in the size.
            const std::string text(20000, static_cast<char>('a' + w));
            std::string error;
            for (int i = 0; i < 25; ++i) {
                EXPECT_TRUE(qnworld::writeFileAtomically(target, text, error)) << error;
            }
        });
    }
    for (std::thread& t : writers) t.join();
    const std::string final = testsupport::readFile(target);
    ASSERT_EQ(final.size(), 20000u);
    // Which writer comes last is open, so the text is compared with its own first letter; the size
    // check above makes that index valid.
    EXPECT_EQ(final, std::string(20000, final[0]));
    // The threads share one process id, so their temporaries have to differ in the rest of the
    // name.
    EXPECT_EQ(namesIn(dir_.path()), std::set<std::string>{"out.txt"});
}

}  // namespace
