/*
 * Decides whether different names stand for one file, and so whether a run would overwrite
 * something it reads or writes. Each name becomes a FileIdentity once, from a resolved path and a
 * stat call, and later comparisons use only those stored values. RunFiles gathers names with their
 * roles, and check tests just the names added before it is called.
 */
#include "common/OutputIdentity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace qnworld {

namespace {

namespace fs = std::filesystem;

// The kernel's own bound on links followed in one lookup.
constexpr int kMaxLinks = 40;

// `path` made absolute, a dangling symbolic link replaced by what it points
// at, then the existing folders' links followed and the rest folded.
std::string resolvedPath(const std::string& path) {
    std::error_code code;
    fs::path name = fs::absolute(path, code);
    if (code) name = path;
    // Links are followed by hand because weakly_canonical resolves only what exists and would keep
    // a dangling link's own name. A name that does not exist is no symlink and ends the loop;
    // kMaxLinks ends a cycle.
    for (int links = 0; links < kMaxLinks && fs::is_symlink(fs::symlink_status(name, code));
         ++links) {
        const fs::path target = fs::read_symlink(name, code);
        if (code) break;
        // A relative target counts from the link's folder: /data/out pointing at ../b becomes
        // /data/../b, folded below.
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    fs::path resolved = fs::weakly_canonical(name, code);
    if (code) resolved = name.lexically_normal();
    return resolved.string();
}

}  // namespace

FileIdentity::FileIdentity(const std::string& path) : resolved_(resolvedPath(path)) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        exists_ = true;
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
}

bool FileIdentity::sameAs(const FileIdentity& other) const {
    // Paths decide as soon as one side does not exist, since it has no inode to compare.
    if (exists_ && other.exists_) return device_ == other.device_ && inode_ == other.inode_;
    return resolved_ == other.resolved_;
}

void RunFiles::addInput(std::string path, std::string role) {
    if (!path.empty()) inputs_.push_back({std::move(path), std::move(role)});
}

void RunFiles::addOutput(std::string path, std::string role) {
    if (!path.empty()) outputs_.push_back({std::move(path), std::move(role)});
}

bool RunFiles::check(std::string& error) const {
    std::vector<FileIdentity> inputs;
    inputs.reserve(inputs_.size());
    for (const Entry& input : inputs_) inputs.emplace_back(input.path);
    std::vector<FileIdentity> outputs;
    outputs.reserve(outputs_.size());
    const auto clash = [&error](const Entry& output, const Entry& other) {
        error = output.path + ": the " + output.role + " would replace the " + other.role;
        if (other.path != output.path) error += " " + other.path;
        return false;
    };
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const FileIdentity identity(outputs_[i].path);
        for (std::size_t j = 0; j < inputs.size(); ++j)
            if (identity.sameAs(inputs[j])) return clash(outputs_[i], inputs_[j]);
        // `outputs` holds only earlier entries, so no output meets itself, and index j matches
        // outputs_[j].
        for (std::size_t j = 0; j < outputs.size(); ++j)
            if (identity.sameAs(outputs[j])) return clash(outputs_[i], outputs_[j]);
        outputs.push_back(identity);
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
    return FileIdentity(a).sameAs(FileIdentity(b));
}

}  // namespace qnworld
