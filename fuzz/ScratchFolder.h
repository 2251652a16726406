#pragma once
// A folder of this process's own for fuzz targets whose inputs must be real
// files beside each other (a scan, its sensor position file, its parts,
// what the tool writes next to them).
//
// The folder is "qnworld-fuzz-<pid>" in the temporary folder. It is emptied
// before every input and removed when the process exits normally. A process
// that dies on a fault leaves it behind, so the first process of a run also
// removes the folders of processes that no longer exist.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzsupport {

class ScratchFolder {
public:
    // The process's folder, created (and the stale ones swept) on first use.
    static ScratchFolder& get() {
        static ScratchFolder* folder = [] {
            auto* made = new ScratchFolder();
            std::atexit([] { get().remove(); });
            return made;
        }();
        return *folder;
    }

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Removes everything inside, hidden files included.
    void clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

    // Writes `size` bytes to `name` inside the folder; false when that fails.
    bool put(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return static_cast<bool>(out.flush());
    }

private:
    static constexpr const char* kPrefix = "qnworld-fuzz-";

    ScratchFolder() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        sweep(base);
        path_ = base / (kPrefix + std::to_string(::getpid()));
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directory(path_, ec);
        if (ec) std::abort();
    }

    void remove() const {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    // Folders whose process is gone; a folder of a running process (another
    // fuzz job, a reused pid) is left alone.
    static void sweep(const std::filesystem::path& base) {
        std::error_code ec;
        const std::string prefix = kPrefix;
        for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string digits = name.substr(prefix.size());
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const long pid = std::strtol(digits.c_str(), nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), ec);
        }
    }

    std::filesystem::path path_;
};

}  // namespace fuzzsupport
