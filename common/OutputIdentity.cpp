#include "common/OutputIdentity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace qnworld {

namespace {

namespace fs = std::filesystem;

// The kernel's own bound on links followed in one lookup.
constexpr int kMaxLinks = 40;

struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved;
};

// `path` made absolute, a dangling symbolic link replaced by what it points
// at, then the existing folders' links followed and the rest folded.
std::string resolvedPath(const std::string& path) {
    std::error_code code;
    fs::path name = fs::absolute(path, code);
    if (code) name = path;
    for (int links = 0; links < kMaxLinks && fs::is_symlink(fs::symlink_status(name, code));
         ++links) {
        const fs::path target = fs::read_symlink(name, code);
        if (code) break;
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    fs::path resolved = fs::weakly_canonical(name, code);
    if (code) resolved = name.lexically_normal();
    return resolved.string();
}

Identity identify(const std::string& path) {
    Identity identity;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    identity.resolved = resolvedPath(path);
    return identity;
}

bool same(const Identity& a, const Identity& b) {
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return a.resolved == b.resolved;
}

}  // namespace

void RunFiles::addInput(std::string path, std::string role) {
    if (!path.empty()) inputs_.push_back({std::move(path), std::move(role)});
}

void RunFiles::addOutput(std::string path, std::string role) {
    if (!path.empty()) outputs_.push_back({std::move(path), std::move(role)});
}

bool RunFiles::check(std::string& error) const {
    std::vector<Identity> inputs;
    inputs.reserve(inputs_.size());
    for (const Entry& input : inputs_) inputs.push_back(identify(input.path));
    std::vector<Identity> outputs;
    outputs.reserve(outputs_.size());
    const auto clash = [&error](const Entry& output, const Entry& other) {
        error = output.path + ": the " + output.role + " would replace the " + other.role;
        if (other.path != output.path) error += " " + other.path;
        return false;
    };
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const Identity identity = identify(outputs_[i].path);
        for (std::size_t j = 0; j < inputs.size(); ++j)
            if (same(identity, inputs[j])) return clash(outputs_[i], inputs_[j]);
        for (std::size_t j = 0; j < outputs.size(); ++j)
            if (same(identity, outputs[j])) return clash(outputs_[i], outputs_[j]);
        outputs.push_back(identity);
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b) { return same(identify(a), identify(b)); }

}  // namespace qnworld
