#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace qnworld {

// What one name stands for, taken once so that many names can be compared
// without asking the file system again: device and inode while the file
// exists, and the resolved absolute path (see RunFiles) in any case.
class FileIdentity {
public:
    explicit FileIdentity(const std::string& path);
    // One file by RunFiles' rule: one device and inode when both exist,
    // else one resolved path.
    bool sameAs(const FileIdentity& other) const;

private:
    bool exists_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::string resolved_;
};

// The files one run reads and writes, checked against each other before the
// run writes anything: an output renamed over an input destroys it, and two
// outputs under one name leave only the last.
//
// Two names are one file when both exist and stat gives one device and
// inode (symbolic links followed, hard links met), or when they resolve to
// one absolute path: "." and ".." and repeated '/' folded, the symbolic
// links of the existing folders followed, and a name that is a dangling
// symbolic link taken as the file it would create. Empty names are skipped
// (refusing them is the option parser's job).
class RunFiles {
public:
    // `role` names the file in messages, after "the ": "scan", "sensor
    // position file", "output of a.qns".
    void addInput(std::string path, std::string role);
    void addOutput(std::string path, std::string role);

    // True when no output is an input or another output. Otherwise false,
    // with `error` one line naming both (the first clash in the order the
    // outputs were added; inputs before earlier outputs):
    //   "<output>: the <role> would replace the <other role> <other path>"
    // where "<other path>" is left out when both were spelled alike.
    bool check(std::string& error) const;

private:
    struct Entry {
        std::string path;
        std::string role;
    };
    std::vector<Entry> inputs_;
    std::vector<Entry> outputs_;
};

// Whether `a` and `b` name one file, by RunFiles' rule.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace qnworld
