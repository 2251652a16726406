#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace benchsupport {

// A folder of this benchmark run's own under the system's temporary folder
// ("<prefix><pid>"), made by whoever writes into it first and removed with
// the object, so a run leaves nothing behind.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {}
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace benchsupport
